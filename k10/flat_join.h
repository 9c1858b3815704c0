// Polygons that lie nearly in one plane, joined to fit the polygon limit.
#pragma once
#include "k10/shape.h"

// Joins neighbouring polygons of one ramp, across one shared edge, into convex polygons of up
// to max_vertices, the flattest joins first, until at most max_polygons are left or every join
// left would bend a polygon by more than max_bend: a corner that far from the polygon's plane.
// Counts the joins and the largest bend in shape.
void JoinNearlyFlat(Shape& shape, int max_polygons, int max_vertices, double max_bend);
