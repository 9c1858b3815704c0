/*
 * Both pages and their guards share one static array, so a write slightly past a page lands in
 * bytes that GuardBytesIntact compares.
 */
#include "platform/machine/video_memory.h"

#include <cstring>

namespace {

uint8_t video[kVideoSize];  // [guard][page 0][guard][page 1][guard]

uint8_t* const kPage0 = video + kGuardSize;
uint8_t* const kPage1 = video + 2 * kGuardSize + kPageSize;

// The three guard areas: before page 0, between the pages, after page 1.
uint8_t* const kGuards[3] = {video, kPage0 + kPageSize, kPage1 + kPageSize};

}  // namespace

void ResetVideoMemory() {
  // Must come first: it overwrites the pages too.
  std::memset(video, kGuardByte, sizeof video);
  std::memset(kPage0, 0, kPageSize);
  std::memset(kPage1, 0, kPageSize);
}

uint8_t* PageMemoryAsIs(unsigned page_offs) {
  // Only exact page starts match; offset 1 gives nullptr.
  if (page_offs == kPage0Offs) return kPage0;
  if (page_offs == kPage1Offs) return kPage1;
  return nullptr;
}

// False until ResetVideoMemory has run, as static storage starts zeroed.
bool GuardBytesIntact() {
  for (const uint8_t* guard : kGuards)
    for (int i = 0; i < kGuardSize; i++)
      if (guard[i] != kGuardByte) return false;
  return true;
}
