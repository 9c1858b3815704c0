// The foreign reader in a child process of its own, under limits: whatever a file does to
// it (a crash, a loop, a blow-up of memory) ends in one sentence, and only the triangles and
// their colours come back, checked.
#pragma once
#include <string>

#include "k10/mesh_read.h"

struct ReaderLimits {
  int seconds = 30;       // processor time, and (a little more) time on the clock
  int memory_mib = 2048;  // address space; 0 for none (a sanitizer's process has mapped more)
};

// ReadMeshFile(in) in the cage. Throws K10Error: the reader's own sentence, or (status 2)
// "The reader gave up on this file: ..." when it was stopped or died.
ReadMesh ReadMeshCaged(const std::string& in, const ReaderLimits& limits);
