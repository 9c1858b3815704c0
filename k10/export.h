// k10 export: an object file to OBJ (with MTL), PLY, STL, glTF 2.0 / GLB or COLLADA.
#pragma once
#include <string>

// Writes the object in path to out, the format chosen by out's extension; prints to standard
// error how many polygons with fewer than 3 vertices were left out. Throws K10Error.
int RunExport(const std::string& path, const std::string& out);
