// Back-face test and depth sort.
#pragma once

void SortPolygons();
int ComparePolygons(const void* a, const void* b);
void CheckForVisibility();
