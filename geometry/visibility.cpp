#include "geometry/visibility.h"

void SortPolygons() {}
int ComparePolygons(const void*, const void*) { return 0; }
void CheckForVisibility() {}
