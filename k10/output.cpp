/*
 * Makes a file's content in memory, hands it to SaveFile and turns each outcome other than success
 * into a K10Error that names the path. The Check functions write nothing: they look at names and
 * throw. Files are compared by device and inode, so different spellings of one file are found
 * equal.
 */
#include "k10/output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "k10/error.h"
#include "platform/host/savefile.h"
#include "ui/recovery.h"

void CheckOutput(const std::string& out, const std::string& in) {
  if (out.empty()) throw K10Error("The output needs a name.");
  struct stat o {};
  if (stat(out.c_str(), &o) != 0) {
    // A dangling symbolic link or a name in a missing folder: the save says why.
    return;
  }
  // stat follows links, so a link to a regular file passes here and a link to a folder does not.
  if (!S_ISREG(o.st_mode)) throw K10Error(out + ": k10 writes regular files only.");
  struct stat i {};
  // An input that cannot be looked up is not compared; its own reader has to report it.
  if (!in.empty() && stat(in.c_str(), &i) == 0 && i.st_dev == o.st_dev && i.st_ino == o.st_ino)
    throw K10Error(out + ": is the input; write the output to another file.");
}

std::vector<uint8_t> BytesWritten(const std::string& out, const std::function<bool(FILE*)>& write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&buffer, &size);
  if (!memory) throw K10Error(out + ": out of memory for the file's content.");
  const bool written = write(memory);
  // The stream must be closed before buffer and size are used: open_memstream brings them up to
  // date only on a flush or close.
  const bool closed = std::fclose(memory) == 0;
  std::vector<uint8_t> content;
  if (written && closed && buffer) content.assign(buffer, buffer + size);
  // The buffer comes from malloc, and is freed before the throw below so that a failed write does
  // not leak it.
  std::free(buffer);
  if (!written || !closed) throw K10Error(out + ": the content could not be made.");
  return content;
}

// lstat looks at the link itself, so a dangling link is refused too; a name that does not exist
// passes.
void CheckSideFile(const std::string& path) {
  struct stat s {};
  if (lstat(path.c_str(), &s) == 0 && S_ISLNK(s.st_mode))
    throw K10Error(path +
                   ": is a symbolic link; k10 writes a file beside the output only as a file of its own.");
}

// Each pair is compared once: for three names 0-1, 0-2 and 1-2. Names that do not exist yet are
// skipped.
void CheckDistinctFiles(const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); i++) {
    struct stat a {};
    if (stat(names[i].c_str(), &a) != 0) continue;
    for (size_t j = i + 1; j < names.size(); j++) {
      struct stat b {};
      if (stat(names[j].c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        throw K10Error(names[j] + ": is the same file as " + names[i] +
                       "; k10 writes each of an export's files as a file of its own.");
    }
  }
}

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& content, const OldContentKeeper& keeper) {
  const SaveResult result = SaveFile(path, content, keeper);
  const std::string why = std::strerror(result.error);
  switch (result.outcome) {
    case SaveOutcome::Saved: return;
    case SaveOutcome::CannotOpen: throw K10Error(path + ": cannot create it: " + why + ".");
    case SaveOutcome::FailedKept:
      throw K10Error(path + ": could not be written (" + why + "); what was there is kept.");
    case SaveOutcome::FailedInPlace:
      throw K10Error(path + ": could not be written (" + why + "); the file may be incomplete.");
    case SaveOutcome::LinkRefused:
      throw K10Error(path +
                     ": not written: in a shared folder a link is followed only when it is yours or the "
                     "folder owner's.");
  }
}

}  // namespace

void WriteOutput(const std::string& path, const std::vector<uint8_t>& content) {
  Write(path, content, nullptr);
}

void WriteOutputKeepingOld(const std::string& path, const std::vector<uint8_t>& content) {
  // content is captured by reference, so the keeper must not be called after this function
  // returns.
  Write(path, content, [&content](const std::string& name, const std::vector<uint8_t>* old, int error) {
    KeepReplacedCopy(name, old, error, content);
  });
}
