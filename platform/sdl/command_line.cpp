/*
 * Parses with CLI11, which reports help, version requests and mistakes by throwing; each handler
 * turns its exception into an exit status.
 */
#include "platform/sdl/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "kob_version.h"

KobCommandLine ParseKobCommandLine(int argc, char** argv) {
  KobCommandLine result;
  CLI::App app{
      "KOB, a keyboard-driven editor of 3D polygon objects. Press '?' in the editor for its keys;\n"
      "Ctrl+S saves to the file opened (the save dialog when there is none).",
      "kob"};
  app.add_option("file", result.file, "object file to open after the intro and save to with Ctrl+S");
  app.set_version_flag("--version", std::string("kob ") + KOB_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Prints the help and returns 0, which still ends the program.
    result.exit_status = app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    result.exit_status = app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The help and version exceptions derive from ParseError, so this handler must come last.
    std::fprintf(stderr, "kob: %s (see kob --help).\n", e.what());
    result.exit_status = 2;
  }
  return result;
}
