#include "k10/collapse.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace {

using Vec = std::array<double, 3>;

// Borders (open edges and edges between colours) are held by planes across them, this much
// heavier than the surface's own planes for the same area.
constexpr double kBorderWeight = 10.0;
// A collapse may turn no triangle by more than this (the cosine of about 78 degrees).
constexpr double kLeastTurnCosine = 0.2;
// How far, in whole units along each axis, rounding may move a point.
constexpr int kRoundingReach = 2;
// A rounded triangle's normal, twice its area long, is at least this long squared (a whole-number
// triangle not on a line has at least 1).
constexpr double kLeastRoundedNormal = 0.25;
// What sliding a unit along the surface costs there, as a share of what a unit off it costs.
constexpr double kSlideCost = 1e-3;
// Nor make a triangle thinner than this (its height about 3 % of its longest edge), unless it
// was thinner before.
constexpr double kLeastShape = 0.05;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

void AddPlane(Quadric& q, const Vec& n, double d, double weight) {
  q.a[0] += weight * n[0] * n[0];
  q.a[1] += weight * n[0] * n[1];
  q.a[2] += weight * n[0] * n[2];
  q.a[3] += weight * n[1] * n[1];
  q.a[4] += weight * n[1] * n[2];
  q.a[5] += weight * n[2] * n[2];
  for (int k = 0; k < 3; k++) q.b[k] += weight * n[k] * d;
  q.c += weight * d * d;
}

void AddQuadric(Quadric& q, const Quadric& r) {
  for (int k = 0; k < 6; k++) q.a[k] += r.a[k];
  for (int k = 0; k < 3; k++) q.b[k] += r.b[k];
  q.c += r.c;
  q.weight += r.weight;
}

double Evaluate(const Quadric& q, const Vec& p) {
  const double x = p[0], y = p[1], z = p[2];
  const double e = q.a[0] * x * x + 2 * q.a[1] * x * y + 2 * q.a[2] * x * z + q.a[3] * y * y +
                   2 * q.a[4] * y * z + q.a[5] * z * z + 2 * (q.b[0] * x + q.b[1] * y + q.b[2] * z) + q.c;
  return std::max(0.0, e);
}

// The point where q is least, or false when q has no single least point (its planes are
// near parallel, as on a flat or a cylindrical patch).
bool Minimum(const Quadric& q, Vec& p) {
  const double a = q.a[0], b = q.a[1], c = q.a[2], d = q.a[3], e = q.a[4], f = q.a[5];
  const double det = a * (d * f - e * e) - b * (b * f - c * e) + c * (b * e - c * d);
  const double size = std::max({std::fabs(a), std::fabs(d), std::fabs(f)});
  if (!(size > 0) || std::fabs(det) < 1e-7 * size * size * size) return false;
  const double r[3] = {-q.b[0], -q.b[1], -q.b[2]};
  p[0] = (r[0] * (d * f - e * e) - b * (r[1] * f - e * r[2]) + c * (r[1] * e - d * r[2])) / det;
  p[1] = (a * (r[1] * f - e * r[2]) - r[0] * (b * f - c * e) + c * (b * r[2] - r[1] * c)) / det;
  p[2] = (a * (d * r[2] - r[1] * e) - b * (b * r[2] - r[1] * c) + r[0] * (b * e - c * d)) / det;
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

std::vector<unsigned> AliveTriangles(const Collapse& s, unsigned point) {
  std::vector<unsigned> alive;
  for (unsigned t : s.triangles_of_point[point])
    if (s.triangle_alive[t]) alive.push_back(t);
  return alive;
}

std::vector<unsigned> Neighbours(const Collapse& s, const std::vector<unsigned>& triangles, unsigned point) {
  std::vector<unsigned> n;
  for (unsigned t : triangles)
    for (unsigned w : s.triangles[t])
      if (w != point) n.push_back(w);
  std::sort(n.begin(), n.end());
  n.erase(std::unique(n.begin(), n.end()), n.end());
  return n;
}

bool Has(const std::array<unsigned, 3>& t, unsigned p) { return t[0] == p || t[1] == p || t[2] == p; }

// The triangle's normal (twice its area long) with moved_a and moved_b at p, and its shape:
// 1 for an equilateral triangle, 0 for one on a line.
struct Corners {
  Vec normal;
  double shape;
};
Corners With(const Collapse& s, unsigned t, unsigned moved_a, unsigned moved_b, const Vec& p) {
  Vec c[3];
  for (int k = 0; k < 3; k++) {
    const unsigned w = s.triangles[t][k];
    c[k] = w == moved_a || w == moved_b ? p : s.points[w];
  }
  const Vec n = Cross(Sub(c[1], c[0]), Sub(c[2], c[0]));
  const double squares = Dot(Sub(c[1], c[0]), Sub(c[1], c[0])) + Dot(Sub(c[2], c[1]), Sub(c[2], c[1])) +
                         Dot(Sub(c[0], c[2]), Sub(c[0], c[2]));
  return {n, squares > 0 ? 2 * std::sqrt(3.0) * Length(n) / squares : 0};
}

// Of equal costs (a flat region's are all nought) the shortest edge goes first, which keeps
// the collapses spread over the region; then the points' numbers, so that every standard
// library's heap takes the same collapse next and the page's importer makes the desktop's
// object.
bool Cheaper(const CollapseEntry& a, const CollapseEntry& b) {
  return std::tie(a.cost, a.length, a.u, a.v, a.version_u, a.version_v) >
         std::tie(b.cost, b.length, b.u, b.v, b.version_u, b.version_v);
}

void Queue(Collapse& s, unsigned u, unsigned v) {
  Quadric q = s.quadrics[u];
  AddQuadric(q, s.quadrics[v]);
  const Vec& pu = s.points[u];
  const Vec& pv = s.points[v];
  const Vec mid = {(pu[0] + pv[0]) / 2, (pu[1] + pv[1]) / 2, (pu[2] + pv[2]) / 2};
  Vec best = pu;
  double cost = Evaluate(q, pu);
  auto consider = [&](const Vec& p) {
    const double e = Evaluate(q, p);
    if (e < cost) cost = e, best = p;
  };
  consider(pv);
  if (s.optimal_placement) {
    consider(mid);
    Vec p;
    // A least point far off the edge is a quadric near a flat one's, not a better place.
    if (Minimum(q, p) && Length(Sub(p, mid)) <= 2 * Length(Sub(pu, pv)) + 1e-9) consider(p);
  }
  s.queue.push_back({cost, Dot(Sub(pu, pv), Sub(pu, pv)), u, v, s.version[u], s.version[v], best});
  std::push_heap(s.queue.begin(), s.queue.end(), Cheaper);
}

void QueueAllEdges(Collapse& s) {
  s.queue.clear();
  for (unsigned t = 0; t < s.triangles.size(); t++) {
    if (!s.triangle_alive[t]) continue;
    for (int k = 0; k < 3; k++) {
      const unsigned a = s.triangles[t][k], b = s.triangles[t][(k + 1) % 3];
      if (a < b) Queue(s, a, b);
      else {
        // An edge met once, from its larger end, is an open one: queue it from here.
        bool other_side = false;
        for (unsigned o : s.triangles_of_point[a])
          if (o != t && s.triangle_alive[o] && Has(s.triangles[o], b)) other_side = true;
        if (!other_side) Queue(s, b, a);
      }
    }
  }
}

// Collapses v into u at p if that keeps the surface as it is: a manifold (the link
// condition), no pinch between two borders, no piece under four points, no triangle turned.
bool TryCollapse(Collapse& s, unsigned u, unsigned v, const Vec& p) {
  const std::vector<unsigned> tu = AliveTriangles(s, u), tv = AliveTriangles(s, v);
  std::vector<unsigned> shared;
  for (unsigned t : tv)
    if (Has(s.triangles[t], u)) shared.push_back(t);
  if (shared.empty() || shared.size() > 2) return false;
  const std::vector<unsigned> nu = Neighbours(s, tu, u), nv = Neighbours(s, tv, v);
  std::vector<unsigned> common, opposite;
  std::set_intersection(nu.begin(), nu.end(), nv.begin(), nv.end(), std::back_inserter(common));
  for (unsigned t : shared)
    for (unsigned w : s.triangles[t])
      if (w != u && w != v) opposite.push_back(w);
  std::sort(opposite.begin(), opposite.end());
  if (common != opposite) return false;
  const bool border_u = s.on_border[u], border_v = s.on_border[v];
  if (border_u && border_v && shared.size() == 2) return false;
  std::vector<unsigned> ring;
  std::set_union(nu.begin(), nu.end(), nv.begin(), nv.end(), std::back_inserter(ring));
  const size_t ring_size = ring.size() - 2;  // less u and v themselves
  if (ring_size < (border_u || border_v ? 2u : 3u)) return false;

  for (const std::vector<unsigned>* around : {&tu, &tv})
    for (unsigned t : *around) {
      if (Has(s.triangles[t], u) && Has(s.triangles[t], v)) continue;
      const Corners before = With(s, t, u, u, s.points[u]);
      const Corners after = With(s, t, u, v, p);
      const double lb = Length(before.normal), la = Length(after.normal);
      if (!(la > 1e-12)) return false;
      if (lb > 1e-12 && Dot(before.normal, after.normal) < kLeastTurnCosine * lb * la) return false;
      // A sliver would lie on a line once its corners are rounded to whole numbers.
      if (after.shape < kLeastShape && after.shape < before.shape) return false;
    }

  for (unsigned t : shared) {
    s.triangle_alive[t] = false;
    s.triangles_left--;
  }
  for (unsigned t : tv) {
    if (!s.triangle_alive[t]) continue;
    for (unsigned& w : s.triangles[t])
      if (w == v) w = u;
    s.triangles_of_point[u].push_back(t);
  }
  s.triangles_of_point[v].clear();
  s.point_alive[v] = false;
  s.on_border[u] = border_u || border_v;
  s.points_left--;
  Quadric& q = s.quadrics[u];
  AddQuadric(q, s.quadrics[v]);
  if (q.weight > 0) s.error = std::max(s.error, std::sqrt(Evaluate(q, p) / q.weight));
  s.points[u] = p;
  s.version[u]++;
  s.version[v]++;
  s.triangles_of_point[u] = AliveTriangles(s, u);
  for (unsigned w : Neighbours(s, s.triangles_of_point[u], u)) Queue(s, u, w);
  return true;
}

}  // namespace

Collapse StartCollapse(const TriangleMesh& mesh, bool optimal_placement) {
  Collapse s;
  s.optimal_placement = optimal_placement;
  const size_t n = mesh.points.size();
  s.points.resize(n);
  for (size_t i = 0; i < n; i++)
    for (int a = 0; a < 3; a++) s.points[i][a] = mesh.points[i][a];
  s.quadrics.resize(n);
  s.triangles_of_point.resize(n);
  s.point_alive.assign(n, false);
  s.version.assign(n, 0);
  for (const Triangle& t : mesh.triangles) {
    if (t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[0] == t.v[2]) continue;
    const auto index = static_cast<unsigned>(s.triangles.size());
    s.triangles.push_back({t.v[0], t.v[1], t.v[2]});
    s.ramps.push_back(t.ramp);
    for (unsigned w : t.v) {
      s.triangles_of_point[w].push_back(index);
      s.point_alive[w] = true;
    }
  }
  s.triangle_alive.assign(s.triangles.size(), true);
  s.triangles_left = static_cast<int>(s.triangles.size());
  s.points_left = static_cast<int>(std::count(s.point_alive.begin(), s.point_alive.end(), true));

  // Each triangle's plane, weighted by its area, at its corners; and a plane across each
  // border, at its two ends.
  std::map<std::pair<unsigned, unsigned>, std::vector<unsigned>> triangles_of_edge;
  std::vector<Vec> unit_normal(s.triangles.size(), Vec{0, 0, 0});
  for (unsigned t = 0; t < s.triangles.size(); t++) {
    const auto& c = s.triangles[t];
    const Vec nrm = Cross(Sub(s.points[c[1]], s.points[c[0]]), Sub(s.points[c[2]], s.points[c[0]]));
    const double length = Length(nrm);
    for (int k = 0; k < 3; k++) triangles_of_edge[std::minmax(c[k], c[(k + 1) % 3])].push_back(t);
    if (!(length > 0)) continue;
    const Vec unit = {nrm[0] / length, nrm[1] / length, nrm[2] / length};
    unit_normal[t] = unit;
    const double d = -Dot(unit, s.points[c[0]]);
    for (unsigned w : c) {
      AddPlane(s.quadrics[w], unit, d, length / 2);
      s.quadrics[w].weight += length / 6;
    }
  }
  s.on_border.assign(n, false);
  for (const auto& [edge, around] : triangles_of_edge) {
    if (around.size() == 1) s.on_border[edge.first] = s.on_border[edge.second] = true;
    const bool border =
        around.size() == 1 || (around.size() == 2 && s.ramps[around[0]] != s.ramps[around[1]]);
    if (!border) continue;
    const Vec e = Sub(s.points[edge.second], s.points[edge.first]);
    const double weight = kBorderWeight * Dot(e, e);
    for (unsigned t : around) {
      Vec across = Cross(e, unit_normal[t]);
      const double length = Length(across);
      if (!(length > 0)) continue;
      for (double& x : across) x /= length;
      const double d = -Dot(across, s.points[edge.first]);
      AddPlane(s.quadrics[edge.first], across, d, weight);
      AddPlane(s.quadrics[edge.second], across, d, weight);
    }
  }
  QueueAllEdges(s);
  return s;
}

bool CollapseTo(Collapse& s, int max_points, int max_triangles) {
  auto done = [&] { return s.points_left <= max_points && s.triangles_left <= max_triangles; };
  // An edge turned down may be taken later, once its neighbours have moved: when the queue
  // runs dry every edge is queued again, until a whole round takes almost none.
  bool refilled = false;
  int collapsed = 0;  // since the queue was last filled
  while (!done()) {
    if (s.queue.empty()) {
      // A round that took almost no edge would be followed by more of the same.
      if (refilled && collapsed < std::max(1, s.points_left / 100)) return false;
      refilled = true;
      collapsed = 0;
      QueueAllEdges(s);
      if (s.queue.empty()) return false;
    }
    std::pop_heap(s.queue.begin(), s.queue.end(), Cheaper);
    const CollapseEntry e = s.queue.back();
    s.queue.pop_back();
    if (!s.point_alive[e.u] || !s.point_alive[e.v] || s.version[e.u] != e.version_u ||
        s.version[e.v] != e.version_v)
      continue;
    if (TryCollapse(s, e.u, e.v, e.p)) collapsed++;
  }
  return true;
}

TriangleMesh CollapsedMesh(const Collapse& s, bool whole_numbers) {
  std::vector<bool> used(s.points.size(), false);
  for (unsigned t = 0; t < s.triangles.size(); t++)
    if (s.triangle_alive[t])
      for (unsigned w : s.triangles[t]) used[w] = true;
  std::vector<Vec> at = s.points;
  if (whole_numbers) {
    // Each point to the whole-number point near it, none taken by another point, that turns
    // none of its triangles over nor lays one on a line (as the points around stand), and is
    // nearest its planes: on a surface nearly flat across an axis a point may slide along it
    // to where it crosses a whole number; a slide costs a little, so a flat patch stays put.
    // A second round places each again with all the others already whole.
    std::map<std::array<int, 3>, unsigned> taken;
    auto key = [](const Vec& c) { return std::array<int, 3>{int(c[0]), int(c[1]), int(c[2])}; };
    auto keeps_its_triangles = [&](unsigned w, const Vec& c) {
      for (unsigned t : s.triangles_of_point[w]) {
        if (!s.triangle_alive[t]) continue;
        Vec corner[3];
        for (int k = 0; k < 3; k++) corner[k] = s.triangles[t][k] == w ? c : at[s.triangles[t][k]];
        const Vec now = Cross(Sub(corner[1], corner[0]), Sub(corner[2], corner[0]));
        const auto& o = s.triangles[t];
        const Vec before = Cross(Sub(s.points[o[1]], s.points[o[0]]), Sub(s.points[o[2]], s.points[o[0]]));
        if (Dot(now, now) < kLeastRoundedNormal || Dot(now, before) <= 0) return false;
      }
      return true;
    };
    for (int round = 0; round < 2; round++)
      for (unsigned w = 0; w < s.points.size(); w++) {
        if (!used[w]) continue;
        const Quadric& q = s.quadrics[w];
        const Vec& p = s.points[w];
        const Vec centre = {std::round(p[0]), std::round(p[1]), std::round(p[2])};
        Vec best = round == 0 ? centre : at[w];
        double least = std::numeric_limits<double>::infinity();
        for (int dx = -kRoundingReach; dx <= kRoundingReach; dx++)
          for (int dy = -kRoundingReach; dy <= kRoundingReach; dy++)
            for (int dz = -kRoundingReach; dz <= kRoundingReach; dz++) {
              const Vec c = {centre[0] + dx, centre[1] + dy, centre[2] + dz};
              const auto owner = taken.find(key(c));
              if (owner != taken.end() && owner->second != w) continue;
              const Vec off = Sub(c, p);
              const double e = Evaluate(q, c) + kSlideCost * q.weight * Dot(off, off);
              if (e < least && keeps_its_triangles(w, c)) least = e, best = c;
            }
        if (round > 0) taken.erase(key(at[w]));
        taken[key(best)] = w;
        at[w] = best;
      }
  }
  TriangleMesh mesh;
  std::vector<unsigned> index(s.points.size(), 0);
  for (unsigned w = 0; w < s.points.size(); w++) {
    if (!used[w]) continue;
    index[w] = static_cast<unsigned>(mesh.points.size());
    mesh.points.push_back(
        {static_cast<float>(at[w][0]), static_cast<float>(at[w][1]), static_cast<float>(at[w][2])});
  }
  for (unsigned t = 0; t < s.triangles.size(); t++)
    if (s.triangle_alive[t]) {
      const auto& c = s.triangles[t];
      mesh.triangles.push_back({{index[c[0]], index[c[1]], index[c[2]]}, s.ramps[t]});
    }
  return mesh;
}
