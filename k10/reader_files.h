// The files a foreign reader may open: regular files in the input's folder and below it,
// and no more bytes than a budget in all. Assimp reads every file through this.
#pragma once
#include <assimp/IOSystem.hpp>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "k10/mesh_read.h"

constexpr uint64_t kReaderByteBudget = uint64_t{1} << 30;  // 1 GiB

class ConfinedReadSystem : public Assimp::IOSystem {
 public:
  // input is the file the reader was asked for; its folder (links resolved) is the root.
  ConfinedReadSystem(const std::string& input, uint64_t budget);
  bool Exists(const char* file) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* file, const char* mode) override;
  void Close(Assimp::IOStream* stream) override;

  // True when a file was refused because the budget was spent.
  bool BudgetSpent() const { return budget_spent_; }
  // True when a file that is there was refused for where it lies or what it is.
  bool Refused() const { return refused_; }
  // Every file opened, each once.
  const std::vector<FileId>& Opened() const { return opened_; }

 private:
  // The resolved name of file when it is a regular file inside the root, else empty.
  std::string Allowed(const char* file) const;

  std::string input_;
  std::string folder_;  // the input's folder as it was named, with its slash; or empty
  std::string root_;    // resolved, with a trailing slash; empty when the input has no folder
  uint64_t budget_;
  std::set<std::string> charged_;  // the files the budget has paid for
  bool budget_spent_ = false;
  mutable bool refused_ = false;  // Exists() is const, and refuses too
  std::vector<FileId> opened_;
};
