#include "k10/shape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "k10/int_vector.h"

namespace {

using Point = IntVector;

struct Joiner {
  const std::vector<std::array<int, 3>>& dots;
  const std::vector<Triangle>& triangles;
  int max_vertices;
  std::map<std::pair<int, int>, int> triangle_of_edge;  // directed edge -> triangle
  std::vector<bool> used;

  Point Normal(int t) const {
    const unsigned* v = triangles[t].v;
    return Cross(Sub(dots[v[1]], dots[v[0]]), Sub(dots[v[2]], dots[v[0]]));
  }

  // The corner at b (a before, c after) turns the way the normal says, or runs straight on.
  bool ConvexCorner(int a, int b, int c, const Point& normal) const {
    const Point in = Sub(dots[b], dots[a]), out = Sub(dots[c], dots[b]);
    const int64_t turn = Dot(Cross(in, out), normal);
    return turn > 0 || (turn == 0 && Dot(in, out) > 0);
  }

  bool Coplanar(int t, const Point& normal) const {
    const Point n = Normal(t);
    return IsZero(Cross(normal, n)) && Dot(normal, n) > 0;
  }

  // A run of triangles (a, b, c), (a, c, d), (a, d, e) ... as they follow one another in the
  // file is one polygon fanned out from a: put it back together while it stays convex. This
  // is how a polygon comes back from a format that only holds triangles.
  Face Fan(int seed) {
    used[seed] = true;
    const Triangle& t = triangles[seed];
    std::vector<int> poly = {int(t.v[0]), int(t.v[1]), int(t.v[2])};
    const Point normal = Normal(seed);
    for (size_t u = seed + 1; u < triangles.size() && static_cast<int>(poly.size()) < max_vertices; u++) {
      const Triangle& next = triangles[u];
      const int w = int(next.v[2]);
      if (used[u] || next.ramp != t.ramp || int(next.v[0]) != poly[0] || int(next.v[1]) != poly.back()) break;
      if (!Coplanar(int(u), normal) || std::find(poly.begin(), poly.end(), w) != poly.end()) break;
      if (!ConvexCorner(poly[poly.size() - 2], poly.back(), w, normal) ||
          !ConvexCorner(poly.back(), w, poly[0], normal) || !ConvexCorner(w, poly[0], poly[1], normal))
        break;
      poly.push_back(w);
      used[u] = true;
    }
    return {poly, t.ramp};
  }

  // Grows a convex polygon from triangle seed by taking in neighbours across its edges.
  Face Grow(int seed) {
    used[seed] = true;
    const Triangle& t = triangles[seed];
    std::vector<int> poly = {int(t.v[0]), int(t.v[1]), int(t.v[2])};
    const Point normal = Normal(seed);
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t i = 0; i < poly.size() && static_cast<int>(poly.size()) < max_vertices; i++) {
        const int a = poly[i], b = poly[(i + 1) % poly.size()];
        const auto found = triangle_of_edge.find({b, a});
        if (found == triangle_of_edge.end()) continue;
        const int u = found->second;
        if (used[u] || triangles[u].ramp != t.ramp) continue;
        if (!Coplanar(u, normal)) continue;
        int w = -1;
        for (unsigned v : triangles[u].v)
          if (int(v) != a && int(v) != b) w = int(v);
        if (w < 0 || std::find(poly.begin(), poly.end(), w) != poly.end()) continue;
        const int before = poly[(i + poly.size() - 1) % poly.size()];
        const int after = poly[(i + 2) % poly.size()];
        if (!ConvexCorner(before, a, w, normal) || !ConvexCorner(a, w, b, normal) ||
            !ConvexCorner(w, b, after, normal))
          continue;
        poly.insert(poly.begin() + static_cast<long>(i) + 1, w);
        used[u] = true;
        grew = true;
      }
    }
    return {poly, t.ramp};
  }
};

}  // namespace

void StartAtCorner(Face& face, const std::vector<std::array<int, 3>>& dots) {
  const size_t n = face.v.size();
  for (size_t i = 0; i < n; i++) {
    const Point e1 = Sub(dots[face.v[(i + 1) % n]], dots[face.v[i]]);
    const Point e2 = Sub(dots[face.v[(i + 2) % n]], dots[face.v[i]]);
    if (!IsZero(Cross(e1, e2))) {
      std::rotate(face.v.begin(), face.v.begin() + static_cast<long>(i), face.v.end());
      return;
    }
  }
}

int64_t SignedVolume6(const std::vector<std::array<int, 3>>& dots, const std::vector<Face>& faces) {
  int64_t volume = 0;
  for (const Face& f : faces)
    for (size_t k = 1; k + 1 < f.v.size(); k++) {
      const auto& a = dots[f.v[0]];
      const auto& b = dots[f.v[k]];
      const auto& c = dots[f.v[k + 1]];
      const Point pa = {a[0], a[1], a[2]};
      volume += Dot(pa, Cross({b[0], b[1], b[2]}, {c[0], c[1], c[2]}));
    }
  return volume;
}

Shape BuildShape(const TriangleMesh& mesh, int max_vertices, bool join_neighbours) {
  Shape shape;
  // Points that round to the same whole numbers become one dot; unused points get none.
  std::map<std::array<int, 3>, int> dot_of_point;
  std::vector<int> dot_of(mesh.points.size(), -1);
  auto dot_for = [&](unsigned p) {
    if (dot_of[p] >= 0) return dot_of[p];
    std::array<int, 3> q;
    for (int a = 0; a < 3; a++) q[a] = static_cast<int>(std::lround(mesh.points[p][a]));
    auto [it, added] = dot_of_point.emplace(q, static_cast<int>(shape.dots.size()));
    if (added) shape.dots.push_back(q);
    return dot_of[p] = it->second;
  };

  std::vector<Triangle> kept;
  for (const Triangle& t : mesh.triangles) {
    Triangle r{{0, 0, 0}, t.ramp};
    for (int k = 0; k < 3; k++) r.v[k] = static_cast<unsigned>(dot_for(t.v[k]));
    const Point n =
        Cross(Sub(shape.dots[r.v[1]], shape.dots[r.v[0]]), Sub(shape.dots[r.v[2]], shape.dots[r.v[0]]));
    if (!IsZero(n)) kept.push_back(r);
  }
  // Dots of collapsed triangles only are dropped; the rest keep their order.
  std::vector<int> renumber(shape.dots.size(), -1);
  std::vector<std::array<int, 3>> dots;
  for (Triangle& t : kept)
    for (unsigned& v : t.v) {
      if (renumber[v] < 0) renumber[v] = -2;
    }
  for (size_t d = 0; d < shape.dots.size(); d++)
    if (renumber[d] == -2) {
      renumber[d] = static_cast<int>(dots.size());
      dots.push_back(shape.dots[d]);
    }
  for (Triangle& t : kept)
    for (unsigned& v : t.v) v = static_cast<unsigned>(renumber[v]);
  shape.dots = std::move(dots);
  shape.triangles = static_cast<int>(kept.size());

  std::vector<Face> triangles_as_faces;
  for (const Triangle& t : kept)
    triangles_as_faces.push_back({{int(t.v[0]), int(t.v[1]), int(t.v[2])}, t.ramp});
  // The triangles are joined as the file winds them, so a polygon fanned out comes back
  // whichever way it faces; a mesh wound inward has its polygons turned over afterwards.
  shape.turned_inside_out = SignedVolume6(shape.dots, triangles_as_faces) < 0;
  shape.collapsed = static_cast<int>(mesh.triangles.size() - kept.size());

  Joiner joiner{shape.dots, kept, max_vertices, {}, std::vector<bool>(kept.size(), false)};
  for (size_t t = 0; t < kept.size(); t++)
    for (int k = 0; k < 3; k++)
      joiner.triangle_of_edge.emplace(std::pair{int(kept[t].v[k]), int(kept[t].v[(k + 1) % 3])}, int(t));
  // Polygons fanned out into triangles first, so they come back as they were; then the
  // triangles left over grow into their coplanar neighbours.
  std::vector<std::pair<int, Face>> fans, faces;  // each with its first triangle
  for (size_t t = 0; t < kept.size(); t++)
    if (!joiner.used[t]) fans.push_back({int(t), joiner.Fan(static_cast<int>(t))});
  std::fill(joiner.used.begin(), joiner.used.end(), false);
  for (const auto& [seed, f] : fans) {
    if (f.v.size() == 3 && join_neighbours) continue;
    faces.push_back({seed, f});
    for (size_t k = 0; k < f.v.size() - 2; k++) joiner.used[seed + k] = true;
  }
  for (size_t t = 0; t < kept.size(); t++)
    if (!joiner.used[t]) faces.push_back({int(t), joiner.Grow(static_cast<int>(t))});
  // In the order of the file's faces.
  std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [seed, f] : faces) shape.faces.push_back(std::move(f));
  if (shape.turned_inside_out)
    for (Face& f : shape.faces) std::reverse(f.v.begin(), f.v.end());
  for (Face& f : shape.faces) StartAtCorner(f, shape.dots);
  return shape;
}
