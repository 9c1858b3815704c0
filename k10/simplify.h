// Fewer triangles through meshoptimizer's simplifier, until the result fits.
#pragma once
#include <functional>

#include "k10/shape.h"

struct Simplified {
  bool fits = false;
  int triangles = 0;  // in the mesh that fit
  double error = 0;   // the simplifier's error for it, in the mesh's units
};

// Simplifies each ramp's triangles apart (their shared borders held, so no gaps open), asking
// for fewer triangles each round until fits accepts the result or nothing fewer comes out.
// A result that keeps less than half of the surface does not count as fitting.
Simplified SimplifyToFit(const TriangleMesh& mesh, int max_dots, int max_polygons,
                         const std::function<bool(const TriangleMesh&)>& fits);
