// Undo and redo: copies of the object (dots, polygons, their counts and the selections) kept
// from before each change, so that Ctrl+Z and Ctrl+Y can step back and forth through them.
#pragma once
#include <cstddef>

constexpr int kMaxUndoSteps = 100;

// Before a command that may change the object. run_key is the key of a command whose
// presses in a row make one step (the dot-moving keys), or 0.
void BeginChange(int run_key);
// After that command: a step is kept when the object differs from before it.
void EndChange();
// Any other key: a following press of a moving key starts a step of its own.
void EndMoveRun();

// Each puts back the object of one step and returns true, or returns false when there is
// no step to go to.
bool UndoChange();
bool RedoChange();

void ClearHistory();
int UndoSteps();
int RedoSteps();
// The memory the kept copies take, in bytes.
size_t HistoryBytes();
