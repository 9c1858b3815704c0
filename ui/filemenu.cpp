#include "ui/filemenu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/state.h"
#include "platform/conio.h"
#include "platform/dos.h"
#include "platform/xlib.h"
#include "render/palette.h"
#include "ui/k10file.h"

namespace {

constexpr int kFilenameSize = 80;   // 79 characters and the terminating zero

enum class SaveResult { Saved, CannotOpen, Failed, Unloadable };

void SetUpGraphicsScreen() {
  x_set_mode(1, 320);
  x_set_doublebuffer(240);
}

void ListObjectFilesOrApologise() {
  if (dos_system("dir *.k10 /w/p") != 0)
    cprintf("\nSorry but couldn't list the K10 files of the current directory\n");
}

void ReadFilename(char* filename) {
  cprintf("\n\nEnter filename (filename.K10) : ");
  cgets(filename, kFilenameSize);
}

// Writes the object and closes the stream; false, with the reason in error, when any of it
// failed. The stream reports a full disk at the flush at the latest.
bool WriteAndClose(FILE* file, bool sync, int& error) {
  errno = 0;
  bool ok = WriteK10(file) && std::fflush(file) == 0 && (!sync || fsync(fileno(file)) == 0);
  error = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok;
}

// Writes the object straight into path. Used where there is no old regular file to keep
// (devices, dangling links).
SaveResult WriteInPlace(const char* path, int& error) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return SaveResult::CannotOpen;
  return WriteAndClose(file, false, error) ? SaveResult::Saved : SaveResult::Failed;
}

// Opens a fresh file beside target, named after it, that no one else is using.
int CreateTempBeside(const std::string& target, std::string& temp) {
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; attempt++) {
    temp = dir + (slash == std::string::npos ? "/." : ".") + base + ".kobsave-" +
           std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the whole object to a new file beside target and only then renames it over
// target, so a full disk or a read-only folder never costs the file that was there.
SaveResult ReplaceRegularFile(const std::string& target, const struct stat* old, int& error) {
  if (old && access(target.c_str(), W_OK) != 0) return SaveResult::CannotOpen;
  std::string temp;
  const int fd = CreateTempBeside(target, temp);
  if (fd < 0) {
    error = errno;
    // Without an old file this is the file itself failing to open, as "wb" would.
    if (!old || errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP)
      return SaveResult::CannotOpen;
    return SaveResult::Failed;
  }
  if (old) fchmod(fd, old->st_mode & 07777);   // keep the old file's permissions
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    error = errno;
    close(fd);
    unlink(temp.c_str());
    return SaveResult::Failed;
  }
  bool ok = WriteAndClose(file, true, error);
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) unlink(temp.c_str());
  return ok ? SaveResult::Saved : SaveResult::Failed;
}

SaveResult SaveObjectAs(const char* filename, int& error) {
  if (filename[0] == '\0') return SaveResult::CannotOpen;
  if (FirstPolygonOffTheDots() >= 0) return SaveResult::Unloadable;
  std::string target = filename;
  struct stat st;
  if (lstat(filename, &st) == 0 && S_ISLNK(st.st_mode)) {
    // Save through the link, as writing to the name would: replace the file it names.
    char resolved[PATH_MAX];
    if (!realpath(filename, resolved)) return WriteInPlace(filename, error);
    target = resolved;
  }
  if (stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return SaveResult::CannotOpen;
    return ReplaceRegularFile(target, nullptr, error);
  }
  if (!S_ISREG(st.st_mode)) return WriteInPlace(target.c_str(), error);
  return ReplaceRegularFile(target, &st, error);
}

}  // namespace

void SaveObject() {
  x_text_mode();
  cprintf("SAVE OBJECT\n===========\n\n");
  ListObjectFilesOrApologise();
  char filename[kFilenameSize];
  ReadFilename(filename);
  int error = 0;
  switch (SaveObjectAs(filename, error)) {
    case SaveResult::Saved:
      cprintf("\n\nK10 object saved.\n");
      break;
    case SaveResult::CannotOpen:
      cprintf("\n\nCannot open output file.\n");
      break;
    case SaveResult::Failed:
      if (error != 0)
        cprintf("\n\nThe object was not saved (%s); any old file is kept.\n",
                std::strerror(error));
      else
        cprintf("\n\nThe object was not saved; any old file is kept.\n");
      break;
    case SaveResult::Unloadable:
      // Such a file could never be loaded again; the user can remove or redo the polygon.
      cprintf("\n\nThe object was not saved: polygon %i uses an erased dot; any old file is kept.\n",
              FirstPolygonOffTheDots());
      break;
  }
  cprintf("\n\nPress any key to return to editor");
  getch();
  SetUpGraphicsScreen();
}

void LoadObject() {
  x_text_mode();
  cprintf("LOAD OBJECT\n===========\n\n");
  ListObjectFilesOrApologise();
  char filename[kFilenameSize];
  ReadFilename(filename);
  FILE* file = std::fopen(filename, "rb");
  if (!file) {
    cprintf("\n\nCannot open input file.\n");
  } else {
    const char* refusal = ReadK10(file);
    std::fclose(file);
    if (refusal) {
      cprintf("\n\n%s\n", refusal);
    } else {
      CurrentDot = 0;
      CurrentPolygon = 0;
      DotObject[0].color = 4;
      cprintf("\n\nObject loaded.\n");
    }
  }
  cprintf("\n\nPress any key to return to editor");
  getch();
  SetUpGraphicsScreen();
}

void FileMenu() {
  x_text_mode();
  cprintf("FILE MENU\n=========\n\n");
  cprintf("[L]oad object\n");
  cprintf("[S]ave object\n");
  cprintf("[N]ew object\n");
  cprintf("[D]os shell\n");
  cprintf("[Q]uit\n");
  cprintf("\nSelect a menu option : ");
  const int key = getche();
  switch (std::toupper(key & 0xFF)) {
    case 'L':
      LoadObject();
      CalculationNeeded = 1;
      break;
    case 'S':
      SaveObject();
      break;
    case 'N':
      NewObject();
      break;
    case 'D':
      cprintf("\n\nType EXIT to return to KOB 1.0\n\n");
      dos_system("command.com");
      break;
    case 'Q':
      time_to_quit = 1;
      break;
    default:
      break;
  }
  SetUpGraphicsScreen();
  SetupPalette();
}
