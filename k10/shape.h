// Meshes on their way into KOB: triangles on points in the object's axes, and the polygons
// they become once rounded to whole numbers.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct Triangle {
  unsigned v[3];
  int ramp;  // colour ramp 1..15
};

struct TriangleMesh {
  std::vector<std::array<float, 3>> points;  // ox, oy, oz
  std::vector<Triangle> triangles;
};

struct Face {
  std::vector<int> v;  // dot indices, counter-clockwise from outside
  int ramp;
};

struct Shape {
  std::vector<std::array<int, 3>> dots;
  std::vector<Face> faces;
  int triangles = 0;  // triangles left after rounding, before they were joined
  int collapsed = 0;  // triangles left out: rounded to whole numbers they lay on a line or a point
  bool turned_inside_out = false;
  int flat_joins = 0;  // polygons joined though not quite in one plane (JoinNearlyFlat)
  double bend = 0;     // the farthest such a polygon's corner is off its plane
};

// Rounds the points to whole numbers, merges the points that meet, leaves out the triangles
// that collapse, turns every face over when the mesh as a whole was wound inward, and puts
// polygons fanned out into triangles back together. With join_neighbours the triangles left
// over also grow into their coplanar neighbours of the same ramp. Polygons are convex, of up
// to max_vertices, and start at a corner, so their first three vertices give the normal.
Shape BuildShape(const TriangleMesh& mesh, int max_vertices, bool join_neighbours);
// Starts the polygon at a corner whose two edges are not in line, so its first three
// vertices give its normal.
void StartAtCorner(Face& face, const std::vector<std::array<int, 3>>& dots);
// Twice six times the signed volume: positive when the faces are wound outward.
int64_t SignedVolume6(const std::vector<std::array<int, 3>>& dots, const std::vector<Face>& faces);
