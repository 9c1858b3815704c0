// Reading and writing .k10 object files.
#pragma once
#include <cstdio>

// The first polygon with a vertex that names no dot in use (left so by erasing dots), or
// -1. A file holding such a polygon is one the reader refuses, so it is never written.
int FirstPolygonOffTheDots();
// Writes the object; false when a write failed or the object is one the reader would refuse.
bool WriteK10(FILE* file);
// Reads an object into a staging copy and checks it against the data model; only a valid
// object replaces the one in memory (dot colours 11, no polygon highlighted). Returns nullptr
// on success, else one sentence saying why the file was refused.
const char* ReadK10(FILE* file);
