// Quadric edge collapse: fewer triangles, each kept point moved to where it is nearest the
// planes of the surface it stands for, and the surface's topology left as it was.
#pragma once
#include <array>
#include <vector>

#include "k10/shape.h"

// The sum of squared distances to a set of planes, each weighted by its area:
// p A p + 2 b p + c, A symmetric (xx xy xz yy yz zz).
struct Quadric {
  double a[6] = {0, 0, 0, 0, 0, 0};
  double b[3] = {0, 0, 0};
  double c = 0;
  double weight = 0;  // the planes' area in all
};

// One edge that may collapse, its point u kept and moved to p.
struct CollapseEntry {
  double cost;
  double length;  // squared, when queued: of equal costs the shortest edge goes first
  unsigned u, v;
  unsigned version_u, version_v;  // the points' versions when it was queued
  std::array<double, 3> p;
};

// A mesh on its way down. Every collapse keeps the surface a manifold as it was (the link
// condition), turns no triangle over, and leaves no piece of under four points.
struct Collapse {
  std::vector<std::array<double, 3>> points;
  std::vector<Quadric> quadrics;
  std::vector<std::array<unsigned, 3>> triangles;
  std::vector<int> ramps;
  std::vector<bool> triangle_alive;
  std::vector<std::vector<unsigned>> triangles_of_point;
  std::vector<bool> point_alive;
  std::vector<bool> on_border;       // on an open edge: a collapse opens none, so a point stays on one
  std::vector<unsigned> version;     // of each point, for the queue's entries
  std::vector<CollapseEntry> queue;  // a heap, cheapest first
  bool optimal_placement = true;     // else a collapse keeps one of its two points where it is
  int points_left = 0, triangles_left = 0;
  double error = 0;  // the largest distance a collapse has moved the surface by, in its units
};

Collapse StartCollapse(const TriangleMesh& mesh, bool optimal_placement = true);
// Collapses the cheapest edges until at most max_points and max_triangles are left; false
// when no edge may collapse any more before that.
bool CollapseTo(Collapse& collapse, int max_points, int max_triangles);
// The triangles left on their points; with whole_numbers each point goes to the corner of its
// unit cube that is nearest the planes it stands for.
TriangleMesh CollapsedMesh(const Collapse& collapse, bool whole_numbers);
