// Object files read and written through the editor's own reader and writer.
#pragma once
#include <string>

// Why a file could not be loaded, as k10 info reports it.
enum class LoadFailure { None, OutsideDataModel, Unreadable };

// Loads path into the object arrays as the File menu's load does (dot 0 current, normals
// due, polygons naming dots the file lacks left out and counted in *left_out); on failure
// the object is kept, the result says which kind of failure and *sentence says why.
LoadFailure TryLoadObject(const std::string& path, std::string* sentence, int* left_out);
// The same, throwing K10Error with the sentence; polygons left out are reported on standard
// error.
void LoadObject(const std::string& path);
// Writes the object to path; throws K10Error when it cannot.
void SaveObject(const std::string& path);
