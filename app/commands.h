// The editor's key table: one row for each key byte that does something in a frame.
#pragma once
#include <span>

// What happens around a command, besides the command itself.
enum CommandFlag : unsigned {
  kChangesObject = 1,  // may change the dots or polygons: undo keeps a step when it did
  kMoveRun = 2,        // presses of the key in a row make one step to undo
  kNormalsAfter = 4,   // the polygon view works the normals out again
  kPaletteAfter = 8,   // the editor's palette is loaded again
};

struct Command {
  int key;  // the key byte
  void (*run)();
  unsigned flags;  // CommandFlag values
};

// Every row, in the order the key table was always written in.
std::span<const Command> Commands();
// The row of a key byte, or nullptr when the key does nothing.
const Command* FindCommand(int key);
// The command, then what its flags ask for after it: the normals, then the palette.
void RunCommand(const Command& command);
