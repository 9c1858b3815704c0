/*
 * Greedily merges pairs of neighbouring polygons into larger convex ones, taking the pair that
 * bends least first. A map from directed edge to face finds the neighbours, and a priority queue
 * holds candidate joins stamped with both faces' version numbers. A join keeps one face's index
 * for the result, marks the other dead and raises the survivor's version, so older queue entries
 * are recognised and skipped when popped. Dead faces stay in the list until the loop ends, because
 * the map and the queue refer to faces by index.
 */
#include "k10/flat_join.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <tuple>
#include <utility>

#include "k10/int_vector.h"

namespace {

using Point = IntVector;

// The polygon's normal by Newell's sum: its area's direction, twice its area long.
Point Newell(const std::vector<int>& poly, const std::vector<std::array<int, 3>>& dots) {
  Point n = {0, 0, 0};
  for (size_t i = 0; i < poly.size(); i++) {
    const auto& a = dots[poly[i]];
    const auto& b = dots[poly[(i + 1) % poly.size()]];
    const Point c = Cross({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
    for (int k = 0; k < 3; k++) n[k] += c[k];
  }
  return n;
}

// How far the polygon's corners stand off the plane through their centre across its normal,
// or a negative number when the polygon is not convex about that normal.
double Bend(const std::vector<int>& poly, const std::vector<std::array<int, 3>>& dots) {
  const Point n = Newell(poly, dots);
  const double length = std::sqrt(double(Dot(n, n)));
  if (!(length > 0)) return -1;
  const size_t count = poly.size();
  double centre[3] = {0, 0, 0};
  for (int v : poly)
    for (int k = 0; k < 3; k++) centre[k] += dots[v][k] / double(count);
  double bend = 0;
  for (size_t i = 0; i < count; i++) {
    const auto& a = dots[poly[i]];
    const auto& b = dots[poly[(i + 1) % count]];
    const auto& c = dots[poly[(i + 2) % count]];
    const Point in = Sub(b, a), out = Sub(c, b);
    // Straight on (turn 0, still going forward) passes, so a corner in the middle of a side is
    // allowed; doubling back or a zero-length side is not.
    const int64_t turn = Dot(Cross(in, out), n);
    if (turn < 0 || (turn == 0 && Dot(in, out) <= 0)) return -1;
    double off = 0;
    // This is the distance times the normal's length, divided out below: with n = {0, 0, 200}, a
    // corner 1 above the centre gives 200, then 1.
    for (int k = 0; k < 3; k++) off += (a[k] - centre[k]) * double(n[k]);
    bend = std::max(bend, std::fabs(off) / length);
  }
  return bend;
}

struct Join {
  double bend;
  int f, g;
  unsigned version_f, version_g;
  // The flattest on top; ties by the faces' numbers, the same in every standard library.
  bool operator<(const Join& o) const {
    // The comparison is reversed because std::priority_queue keeps its largest element on top.
    return std::tie(bend, f, g, version_f, version_g) > std::tie(o.bend, o.f, o.g, o.version_f, o.version_g);
  }
};

// f and g joined across the edge a -> b of f (b -> a of g), or empty when they meet
// anywhere else too.
std::vector<int> Joined(const std::vector<int>& f, const std::vector<int>& g, int a, int b) {
  int shared = 0;
  // Exactly the edge's two ends may be common; a third shared vertex would make the joined outline
  // pass through it twice.
  for (int v : f) shared += static_cast<int>(std::count(g.begin(), g.end(), v));
  if (shared != 2) return {};
  const size_t fb = static_cast<size_t>(std::find(f.begin(), f.end(), b) - f.begin());
  const size_t ga = static_cast<size_t>(std::find(g.begin(), g.end(), a) - g.begin());
  std::vector<int> poly;
  // For f = {0, 1, 2, 3}, g = {2, 1, 4} and edge 1 -> 2, this gives 2, 3, 0, 1 and the next loop
  // adds 4.
  for (size_t k = 0; k < f.size(); k++) poly.push_back(f[(fb + k) % f.size()]);  // b ... a
  for (size_t k = 1; k + 1 < g.size(); k++) poly.push_back(g[(ga + k) % g.size()]);
  return poly;
}

}  // namespace

void JoinNearlyFlat(Shape& shape, int max_polygons, int max_vertices, double max_bend) {
  std::vector<Face>& faces = shape.faces;
  std::vector<bool> alive(faces.size(), true);
  std::vector<unsigned> version(faces.size(), 0);
  std::map<std::pair<int, int>, int> face_of_edge;
  auto edges = [&](int f, bool add) {
    const std::vector<int>& v = faces[f].v;
    for (size_t k = 0; k < v.size(); k++) {
      const std::pair<int, int> e{v[k], v[(k + 1) % v.size()]};
      // Where two faces run the same way along an edge, the later one takes the entry, so removal
      // first checks that it still belongs to f.
      if (add) face_of_edge[e] = f;
      else if (auto it = face_of_edge.find(e); it != face_of_edge.end() && it->second == f)
        face_of_edge.erase(it);
    }
  };
  for (size_t f = 0; f < faces.size(); f++) edges(static_cast<int>(f), true);

  std::priority_queue<Join> queue;
  auto consider = [&](int f) {
    const std::vector<int>& v = faces[f].v;
    for (size_t k = 0; k < v.size(); k++) {
      const int a = v[k], b = v[(k + 1) % v.size()];
      // A neighbour wound alike runs along the edge the other way, hence the swapped key.
      const auto it = face_of_edge.find({b, a});
      if (it == face_of_edge.end() || it->second == f || !alive[it->second]) continue;
      const int g = it->second;
      // The two shared vertices are counted in both faces: 4 + 3 - 2 = 5 corners after joining.
      if (faces[g].ramp != faces[f].ramp || static_cast<int>(v.size() + faces[g].v.size()) - 2 > max_vertices)
        continue;
      const std::vector<int> poly = Joined(v, faces[g].v, a, b);
      if (poly.empty()) continue;
      const double bend = Bend(poly, shape.dots);
      if (bend >= 0 && bend <= max_bend) queue.push({bend, f, g, version[f], version[g]});
    }
  };
  for (size_t f = 0; f < faces.size(); f++) consider(static_cast<int>(f));

  int left = static_cast<int>(faces.size());
  while (left > max_polygons && !queue.empty()) {
    const Join j = queue.top();
    queue.pop();
    if (!alive[j.f] || !alive[j.g] || version[j.f] != j.version_f || version[j.g] != j.version_g) continue;
    // The edge f shares with g, from f's side.
    const std::vector<int>& v = faces[j.f].v;
    std::vector<int> poly;
    for (size_t k = 0; k < v.size() && poly.empty(); k++) {
      const int a = v[k], b = v[(k + 1) % v.size()];
      const auto it = face_of_edge.find({b, a});
      if (it != face_of_edge.end() && it->second == j.g) poly = Joined(v, faces[j.g].v, a, b);
    }
    if (poly.empty()) continue;
    // Both faces must leave the map while their old vertex lists are intact, since edges() reads
    // the current list.
    edges(j.f, false);
    edges(j.g, false);
    faces[j.f].v = std::move(poly);
    StartAtCorner(faces[j.f], shape.dots);
    alive[j.g] = false;
    // Only the survivor needs a new version; entries naming j.g fail the alive test.
    version[j.f]++;
    edges(j.f, true);
    left--;
    shape.flat_joins++;
    shape.bend = std::max(shape.bend, j.bend);
    // Other pairs are unchanged by this join and keep their queue entries.
    consider(j.f);
  }
  std::vector<Face> kept;
  for (size_t f = 0; f < faces.size(); f++)
    if (alive[f]) kept.push_back(std::move(faces[f]));
  faces = std::move(kept);
}
