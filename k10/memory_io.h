// Assimp's files kept in memory: what a writer of Assimp's writes is collected here by name
// and saved by k10 once whole; nothing is written where Assimp alone decides.
#pragma once
#include <assimp/IOSystem.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using WrittenFiles = std::map<std::string, std::vector<uint8_t>>;

// An Assimp file system that only writes, into files (owned by the caller).
class MemoryWriteSystem : public Assimp::IOSystem {
 public:
  explicit MemoryWriteSystem(WrittenFiles* files) : files_(files) {}
  bool Exists(const char* file) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* file, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;

 private:
  WrittenFiles* files_;
};
