// k10: KOB objects on the command line, through the editor's own code on the headless machine.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "k10/error.h"
#include "k10/export.h"
#include "k10/import.h"
#include "k10/info.h"
#include "k10/render.h"
#include "k10/self_limits.h"
#include "kob_version.h"
#include "state/view.h"
#include "ui/recovery.h"

namespace {

// Off unless given: a turntable of many frames may rightly take long.
void AddSelfLimits(CLI::App* command, ReaderLimits& limits) {
  // The range is tested only on a value that is typed, so the default 0, no limit, passes, while
  // an explicit --time-limit 0 is refused during parsing.
  command->add_option("--time-limit", limits.seconds, "give up after this many seconds, 1-3600")
      ->check(CLI::Range(1, 3600));
  command->add_option("--memory-limit", limits.memory_mib, "MiB of memory it may take, 64-65536")
      ->check(CLI::Range(64, 65536));
}

// Zero stands for a limit that was not given. Both values are tested before LimitThisProcess is
// reached, so a bad one stops the run with no limit applied.
void CheckSelfLimits(const ReaderLimits& limits) {
  if (limits.seconds != 0 && (limits.seconds < 1 || limits.seconds > 3600))
    throw K10Error("--time-limit must be from 1 to 3600 seconds.", kBadCommandLine);
  if (limits.memory_mib != 0 && (limits.memory_mib < 64 || limits.memory_mib > 65536))
    throw K10Error("--memory-limit must be from 64 to 65536 MiB.", kBadCommandLine);
  LimitThisProcess(limits);
}

// Render and turntable both call this, each with a ViewOptions of its own. The options are bound
// to its fields by reference, so o must outlive the parse.
void AddViewOptions(CLI::App* command, ViewOptions& o) {
  command->add_option("--view", o.view, "polygons, wireframe or dots")->capture_default_str();
  command->add_option("--camera", o.camera, "front, back, left, right, above or under")
      ->capture_default_str();
  command->add_option("--angles", o.angles_text,
                      "X,Y,Z rotation in half degrees (0-719), as the info panel shows");
  // Built from the constants, so the help text follows when they change.
  const std::string depths = std::to_string(kNearestDepth) + "-" + std::to_string(kFarthestDepth);
  command->add_option("--depth", o.depth, "distance of the eye, " + depths)->capture_default_str();
  command->add_flag("--numbers", o.numbers, "print each dot's number");
  command->add_flag("--dots", o.dots, "plot every dot");
  command->add_flag("--panel", o.panel, "draw the info panel");
  command->add_option("--scale", o.scale, "enlarge by a whole number, 1-16, nearest neighbour")
      ->capture_default_str();
  command
      ->add_option("--size", o.size,
                   "a square picture of this side, 1-4096, around the object, background transparent")
      ->check(CLI::Range(1, 4096));
}

}  // namespace

int main(int argc, char** argv) {
  KeepingProgramName = "k10";
  CLI::App app{"k10: show, convert and import KOB object files (.k10).", "k10"};
  app.set_version_flag("--version", std::string("k10 ") + KOB_VERSION);
  // Exactly one subcommand must be given, so only one branch of the dispatch at the end can match.
  app.require_subcommand(1);

  // These variables, and those of the other subcommands, are bound to their options by reference
  // and filled in by app.parse. They are declared in main so that they last until the chosen
  // command has run.
  std::vector<std::string> info_files;
  bool json = false;
  auto* info = app.add_subcommand("info", "dots, polygons, bounds and colours of object files");
  info->add_option("file", info_files, "object files")->required();
  info->add_flag("--json", json, "print JSON for scripts");

  std::string render_file, render_out;
  ViewOptions render_options;
  auto* render = app.add_subcommand("render", "a picture of an object, as the editor shows it, as PNG");
  render->add_option("file", render_file, "object file")->required();
  render->add_option("-o,--output", render_out, "PNG file to write")->required();
  AddViewOptions(render, render_options);
  // Both limits start at 0, off, instead of at the struct's own defaults. Render and turntable can
  // share this variable because a run takes only one of them.
  ReaderLimits self_limits{0, 0};
  AddSelfLimits(render, self_limits);

  std::string spin_file, spin_out, axis = "y";
  // At 2 degrees a frame, 180 frames make 360 degrees, so the last frame leads back into the
  // first.
  int frames = 180;
  ViewOptions spin_options;
  auto* turntable = app.add_subcommand("turntable", "the editor's spin as a looping animated GIF");
  turntable->add_option("file", spin_file, "object file")->required();
  turntable->add_option("-o,--output", spin_out, "GIF file to write")->required();
  turntable->add_option("--frames", frames, "frames of 2 degrees each, 1-3600 (180: a whole turn)")
      ->capture_default_str();
  turntable->add_option("--axis", axis, "x, y or z")->capture_default_str();
  AddViewOptions(turntable, spin_options);
  AddSelfLimits(turntable, self_limits);

  std::string export_file, export_out;
  auto* exporter =
      app.add_subcommand("export", "an object as OBJ, PLY, STL, glTF, GLB or COLLADA (by extension)");
  exporter->add_option("file", export_file, "object file")->required();
  exporter->add_option("-o,--output", export_out, "file to write")->required();
  ExportOptions export_options;
  exporter->add_option("--scale", export_options.scale, "units of the file to one KOB unit, 0.000001-1000000")
      ->capture_default_str();
  exporter
      ->add_option("--unit", export_options.unit,
                   "m, cm or mm: what one unit is (glTF, GLB: scaled to metres; COLLADA: its unit)")
      ->check(CLI::IsMember({"m", "cm", "mm"}));

  std::string import_file, import_out;
  ImportOptions import_options;
  auto* importer = app.add_subcommand("import", "a mesh from another program, brought within KOB's limits");
  importer->add_option("file", import_file, "mesh file (OBJ, PLY, STL, glTF, FBX, 3DS, COLLADA, ...)")
      ->required();
  importer->add_option("-o,--output", import_out, "object file to write")->required();
  // The parser takes any int for the size and the two counts: their ranges stand only in the help
  // text here, and k10/import.h declares CheckImportOptions for the values.
  importer->add_option("--size", import_options.size, "largest extent after scaling, 1-1000")
      ->capture_default_str();
  importer->add_option("--max-dots", import_options.max_dots, "at most this many dots, 3-300")
      ->capture_default_str();
  importer->add_option("--max-polygons", import_options.max_polygons, "at most this many polygons, 1-400")
      ->capture_default_str();
  importer->add_flag("--keep-origin", import_options.keep_origin,
                     "keep the file's origin (else the mesh is centred on its bounds)");
  importer->add_option("--time-limit", import_options.limits.seconds, "seconds the reader may take, 1-3600")
      ->capture_default_str();
  importer
      ->add_option("--memory-limit", import_options.limits.memory_mib,
                   "MiB of memory the reader may take, 64-65536")
      ->capture_default_str();

  // CLI11 takes a first word that names no subcommand for a missing one.
  if (argc > 1 && argv[1][0] != '-') {
    const std::string word = argv[1];
    // A new subcommand must be added to this list as well, or its name is refused here before the
    // parser sees it. For "k10 inof a.k10" the word "inof" matches no name, so the message is
    // printed; a first word starting with "-", such as --help, skips this test.
    const std::vector<CLI::App*> commands = {info, render, turntable, exporter, importer};
    if (std::none_of(commands.begin(), commands.end(), [&](CLI::App* c) { return c->get_name() == word; })) {
      std::fprintf(stderr,
                   "k10: %s is not a subcommand: give info, render, turntable, export or import (see k10 "
                   "--help).\n",
                   word.c_str());
      return kBadCommandLine;
    }
  }
  try {
    // CLI11 reports help and version by throwing too, and both types derive from ParseError. Their
    // handlers must therefore come first, or --help would be printed as an error and end with
    // status 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Returns 2 instead of calling app.exit, which would give CLI11's own error numbers.
    std::fprintf(stderr, "k10: %s (see k10 --help).\n", e.what());
    return 2;
  }

  try {
    // A subcommand tests true once it was parsed. The limits are set before the object is read or
    // drawn, so they cover that work, and inside the try, since a bad limit is thrown as a
    // K10Error.
    if (*render || *turntable) CheckSelfLimits(self_limits);
    if (*info) return RunInfo(info_files, json);
    if (*render) return RunRender(render_file, render_out, render_options);
    if (*turntable) return RunTurntable(spin_file, spin_out, frames, axis, spin_options);
    if (*exporter) return RunExport(export_file, export_out, export_options);
    // RunImport returns nothing and reports failure by throwing, so a finished import falls
    // through to the final return of 0.
    if (*importer) RunImport(import_file, import_out, import_options);
  } catch (const K10Error& e) {
    std::fflush(stdout);  // what was done comes before why it stopped, also in one pipe
    std::fprintf(stderr, "k10: %s\n", e.what());
    return e.status;
  } catch (const std::bad_alloc&) {
    // The message is a fixed text, so reporting a failed allocation needs no new string.
    std::fprintf(stderr, "k10: Gave up on this file: it needed more memory than it may take.\n");
    return 2;
  }
  return 0;
}
