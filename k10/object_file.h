// Object files read and written through the editor's own loader and writer.
#pragma once
#include <string>

// Loads path into the object arrays as the File menu's load does; throws K10Error with the
// sentence when it cannot. Polygons left out are reported on standard error.
void LoadObject(const std::string& path);
// Writes the object to path; throws K10Error when it cannot.
void SaveObject(const std::string& path);
