// Object files read and written through the editor's own loader and writer.
#pragma once
#include <string>

#include "ui/k10file.h"

// Loads path into the object arrays as the File menu's load does; throws K10Error with the
// sentence and the status of the failure when it cannot. Polygons left out and colours
// outside 1..15 are reported on standard error; the file is then loaded yet outside the
// data model, and the status returned is 1 (0 otherwise).
int LoadObject(const std::string& path);
// The exit status every k10 command gives a file: 2 unreadable, 1 outside the data model.
int StatusOf(LoadFailure failure);
// The polygons whose colours are outside 1..15.
int ColoursOutside(const K10Object& object);
// Writes the object to path, keeping a replaced file as a copy; throws K10Error when it cannot.
void SaveObject(const std::string& path);
