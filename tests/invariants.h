// The rules every editor state must keep, checked by the soak test and the fuzz targets.
#pragma once
#include <string>

enum class VertexRule {
  AnySlot,   // the editor: an index may name a slot above NumOfDots after dots were erased
  DotInUse,  // a loaded file: every index must name one of the file's own dots
};

// Empty when the object and the view hold to the data model, else the first broken rule.
std::string BrokenInvariant(VertexRule rule);
