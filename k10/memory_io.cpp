/*
 * Gives Assimp's writers a file system whose files are byte vectors in the caller's map. Open
 * empties or creates the named entry and returns a stream that writes into it; Close deletes the
 * stream, but the bytes stay in the map.
 */
#include "k10/memory_io.h"

#include <assimp/IOStream.hpp>
#include <cstring>

namespace {

constexpr size_t kLargest = size_t{1} << 32;  // far past any object's file

class MemoryWriteStream : public Assimp::IOStream {
 public:
  explicit MemoryWriteStream(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
  size_t Read(void*, size_t, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t size, size_t count) override {
    if (size == 0 || count == 0) return 0;
    const size_t n = size * count;
    // The division catches a product that wrapped. Seek and Write keep at_ at or below kLargest,
    // so the subtraction cannot wrap.
    if (n / size != count || n > kLargest - at_) return 0;
    // Grows only past the end, so rewriting a header keeps what follows it.
    if (at_ + n > bytes_->size()) bytes_->resize(at_ + n);
    std::memcpy(bytes_->data() + at_, buffer, n);
    at_ += n;
    return count;
  }
  // Past the end too, as a file allows: the GLB writer puts its header in last. The gap
  // reads as zeros once written over.
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    size_t base = 0;
    if (origin == aiOrigin_CUR) base = at_;
    else if (origin == aiOrigin_END) base = bytes_->size();
    if (offset > kLargest - base) return aiReturn_FAILURE;
    at_ = base + offset;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return at_; }
  size_t FileSize() const override { return bytes_->size(); }
  void Flush() override {}

 private:
  std::vector<uint8_t>* bytes_;
  size_t at_ = 0;
};

}  // namespace

bool MemoryWriteSystem::Exists(const char* file) const { return files_->count(file) > 0; }

Assimp::IOStream* MemoryWriteSystem::Open(const char* file, const char* mode) {
  if (!file || !mode || std::strchr(mode, 'w') == nullptr) return nullptr;
  // Map entries do not move when others are added, so several streams can be open together.
  std::vector<uint8_t>& bytes = (*files_)[file];
  bytes.clear();
  return new MemoryWriteStream(&bytes);
}

void MemoryWriteSystem::Close(Assimp::IOStream* stream) { delete stream; }
