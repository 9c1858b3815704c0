// The adapter's video memory: two pages of 320x240 bytes, with guard bytes before, between
// and after them to show a write past a page. Only the memory as it stands: the machine
// (machine.h) writes the kit's held fills before anyone reads it.
#pragma once
#include <cstdint>

constexpr int kPageWidth = 320;
constexpr int kPageHeight = 240;
constexpr int kPageSize = kPageWidth * kPageHeight;
constexpr int kGuardSize = 1024;  // guard bytes before, between and after the pages
constexpr uint8_t kGuardByte = 0xA5;
constexpr int kVideoSize = 3 * kGuardSize + 2 * kPageSize;
constexpr unsigned kPage0Offs = 0;  // page offsets as the kit hands them out
constexpr unsigned kPage1Offs = kPageSize;

// Both pages black, every guard byte set.
void ResetVideoMemory();
// Page memory for a page offset as it stands, or nullptr for an offset that names no page.
uint8_t* PageMemoryAsIs(unsigned page_offs);
// True while every guard byte still holds kGuardByte.
bool GuardBytesIntact();
