// k10 export: an object file to OBJ (with MTL), PLY, STL, glTF 2.0 / GLB or COLLADA.
#pragma once
#include <string>

struct ExportOptions {
  double scale = 1;  // file units to one KOB unit (times the unit's, for glTF)
  std::string unit;  // "", "m", "cm" or "mm": what one KOB unit times scale is
};

// Writes the object in path to out, the format chosen by out's extension, every colour's
// polygons over one list of vertices; prints to standard error how many polygons with fewer
// than 3 vertices were left out. Throws K10Error (status 2 for options it cannot use).
int RunExport(const std::string& path, const std::string& out, const ExportOptions& options = {});
