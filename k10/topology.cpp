/*
 * Lists the edges of each face with the smaller vertex index first, sorts them so that one edge's
 * uses lie side by side, and classifies each run by its length and directions. Both overloads only
 * gather edges; Count does the judging.
 */
#include "k10/topology.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// Every edge of every face as its two ends, smaller first, and whether it runs that way.
using Edge = std::tuple<int, int, bool>;

Topology Count(std::vector<Edge> edges) {
  std::sort(edges.begin(), edges.end());
  Topology t;
  for (size_t i = 0; i < edges.size();) {
    size_t j = i;
    int forward = 0;
    for (; j < edges.size() && std::get<0>(edges[j]) == std::get<0>(edges[i]) &&
           std::get<1>(edges[j]) == std::get<1>(edges[i]);
         j++)
      forward += std::get<2>(edges[j]);
    const size_t faces = j - i;
    // Two faces wound alike run their shared edge in opposite directions, so exactly one use is
    // forward; 0 or 2 means both run it the same way.
    if (faces == 1) t.open_edges++;
    else if (faces > 2) t.non_manifold_edges++;
    else if (forward != 1) t.wound_against++;
    i = j;
  }
  return t;
}

void Add(std::vector<Edge>& edges, int a, int b) {
  // An edge from a vertex to itself is dropped, so repeated corners do not count as open edges.
  if (a != b) edges.emplace_back(std::min(a, b), std::max(a, b), a < b);
}

}  // namespace

Topology TopologyOf(const Shape& shape) {
  std::vector<Edge> edges;
  for (const Face& f : shape.faces)
    for (size_t k = 0; k < f.v.size(); k++) Add(edges, f.v[k], f.v[(k + 1) % f.v.size()]);
  return Count(std::move(edges));
}

Topology TopologyOf(const TriangleMesh& mesh) {
  std::vector<Edge> edges;
  edges.reserve(3 * mesh.triangles.size());
  for (const Triangle& t : mesh.triangles)
    for (int k = 0; k < 3; k++) Add(edges, int(t.v[k]), int(t.v[(k + 1) % 3]));
  return Count(std::move(edges));
}
