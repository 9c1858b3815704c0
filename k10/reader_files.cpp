#include "k10/reader_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return "";
  return resolved;
}

class FdStream : public Assimp::IOStream {
 public:
  FdStream(int fd, size_t size) : fd_(fd), size_(size) {}
  ~FdStream() override { close(fd_); }
  FdStream(const FdStream&) = delete;
  FdStream& operator=(const FdStream&) = delete;

  size_t Read(void* buffer, size_t size, size_t count) override {
    if (size == 0 || count == 0 || count > SIZE_MAX / size) return 0;
    const size_t want = size * count;
    size_t got = 0;
    while (got < want) {
      const ssize_t n = read(fd_, static_cast<char*>(buffer) + got, want - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // Only what the file had when it was opened: a file that grows is not followed.
    return got / size;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
    if (offset > static_cast<size_t>(LLONG_MAX)) return aiReturn_FAILURE;
    const off_t to = lseek(fd_, static_cast<off_t>(offset), whence);
    if (to < 0 || static_cast<size_t>(to) > size_) return aiReturn_FAILURE;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override {
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<size_t>(at);
  }
  size_t FileSize() const override { return size_; }
  void Flush() override {}

 private:
  int fd_;
  size_t size_;
};

}  // namespace

ConfinedReadSystem::ConfinedReadSystem(const std::string& input, uint64_t budget)
    : input_(input), folder_(input.substr(0, input.rfind('/') + 1)), budget_(budget) {
  const std::string file = Resolved(input);
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos) root_ = file.substr(0, slash + 1);
}

std::string ConfinedReadSystem::Allowed(const char* file) const {
  if (!file || root_.empty()) return "";
  // Any other file is named by the reader as the input's folder followed by a name the
  // file gave, which must stay below it: not absolute, no "..".
  const std::string name = file;
  const std::string resolved = Resolved(name);
  // Readers try many spellings of a name, most of them leading nowhere: only a refused name
  // of a file that is there counts.
  const auto refuse = [&] {
    refused_ = refused_ || !resolved.empty();
    return std::string();
  };
  if (name != input_) {
    if (name.compare(0, folder_.size(), folder_) != 0 || name.size() == folder_.size()) return refuse();
    const std::string rest = name.substr(folder_.size());
    if (rest[0] == '/' || ("/" + rest + "/").find("/../") != std::string::npos) return refuse();
  }
  if (resolved.empty()) return "";
  // Links are resolved first, so neither ".." nor a link leads out of the root.
  if (resolved.size() <= root_.size() || resolved.compare(0, root_.size(), root_) != 0) return refuse();
  struct stat s {};
  if (stat(resolved.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return refuse();
  return resolved;
}

bool ConfinedReadSystem::Exists(const char* file) const { return !Allowed(file).empty(); }

Assimp::IOStream* ConfinedReadSystem::Open(const char* file, const char* mode) {
  if (!mode || std::strpbrk(mode, "wa+") != nullptr) return nullptr;
  const std::string resolved = Allowed(file);
  if (resolved.empty()) return nullptr;
  // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hold the reader.
  const int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat s {};
  if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || s.st_size < 0) {
    close(fd);
    return nullptr;
  }
  // Each file counts once, however often the readers look into it.
  const auto size = static_cast<uint64_t>(s.st_size);
  if (charged_.count(resolved) == 0) {
    if (size > budget_) {
      budget_spent_ = true;
      close(fd);
      return nullptr;
    }
    budget_ -= size;
    charged_.insert(resolved);
    opened_.push_back({static_cast<uint64_t>(s.st_dev), static_cast<uint64_t>(s.st_ino)});
  }
  fcntl(fd, F_SETFL, 0);
  return new FdStream(fd, static_cast<size_t>(size));
}

void ConfinedReadSystem::Close(Assimp::IOStream* stream) { delete stream; }
