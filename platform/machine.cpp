/*
 * Holds the one machine; its key and page calls are inert, so no key ever waits.
 */
#include "platform/machine.h"

#include <cstring>

Machine machine;

// Zeroing comes first, as it would wipe the guard bytes in video.
void ResetMachine() { std::memset(&machine, 0, sizeof machine); std::memset(machine.video, kGuardByte, sizeof machine.video); }
uint8_t* PageMemory(unsigned) { return nullptr; }
bool GuardsIntact() { return true; }
bool PushKeyByte(uint8_t) { return false; }
bool KeyWaiting() { return false; }
uint8_t PopKeyByte() { return 0; }
void AddMouseMotion(int, int) {}
void SetMouseButtons(int) {}
void TextRowString(int, char out[kTextCols + 1]) { out[0] = 0; }
