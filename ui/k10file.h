// Reading and writing .k10 object files.
#pragma once
#include <cstdio>

// Writes the object; false when a write failed.
bool WriteK10(FILE* file);
// Reads an object into a staging copy and checks it against the data model; only a valid
// object replaces the one in memory (dot colours 11, no polygon highlighted). Returns nullptr
// on success, else one sentence saying why the file was refused.
const char* ReadK10(FILE* file);
