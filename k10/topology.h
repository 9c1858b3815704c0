// Whether a surface is closed: each edge between two faces wound alike.
#pragma once
#include "k10/shape.h"

struct Topology {
  int open_edges = 0;          // on one face only
  int non_manifold_edges = 0;  // on more than two faces
  int wound_against = 0;       // on two faces that both run it the same way
  bool operator==(const Topology&) const = default;
};

Topology TopologyOf(const Shape& shape);
Topology TopologyOf(const TriangleMesh& mesh);
