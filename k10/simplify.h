// Fewer triangles, until the result fits: a quadric edge collapse of its own, else
// meshoptimizer's simplifiers.
#pragma once
#include <functional>
#include <string>

#include "k10/shape.h"

struct Simplified {
  bool fits = false;
  TriangleMesh mesh;            // the result, on the mesh's points
  double error = 0;             // the simplifier's error for it, in the mesh's units
  double surface_kept = 0;      // the result's surface over the mesh's, 0..1 (or a little more)
  std::string simplifier;       // which way it was made, for the report
  std::string given_up;         // one sentence of what was given up to fit, or empty
  std::string fell_back;        // one sentence of why the simplifier before this one was not used, or empty
  bool sound = true;            // the result's surface is as closed as the mesh's (as sound says)
  size_t fewest_triangles = 0;  // when no way fits: the fewest triangles any way came down to
};

// A result keeping less than this share of the surface is taken only when no way keeps more,
// and never below kLeastSurfaceKept.
constexpr double kSurfaceKeptWell = 0.5;
constexpr double kLeastSurfaceKept = 0.25;

// Brings mesh within the limits (as fits says) by these ways in turn, taking the first that
// keeps half of the surface, else the one that keeps the most: a quadric edge collapse to as
// many dots as max_dots allows, then fewer until it fits, taking the first result whose
// surface is as whole as the mesh's (as sound says), else the first that fits; when it stops
// short of the limits, meshoptimizer's simplifier on
// each ramp apart, the borders between ramps held so no gaps open; the same with those
// borders let go; the smallest disconnected pieces (by area) left out first; meshoptimizer's
// coarse (sloppy) simplifier. fits is false in the result when no way keeps a quarter.
Simplified SimplifyToFit(const TriangleMesh& mesh, int max_dots, int max_polygons,
                         const std::function<bool(const TriangleMesh&)>& fits,
                         const std::function<bool(const TriangleMesh&)>& sound);

double SurfaceArea(const TriangleMesh& mesh);
