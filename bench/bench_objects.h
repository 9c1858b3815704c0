// The objects the benchmarks draw, built straight into the editor's arrays.
#pragma once

enum class BenchObject {
  // A closed barrel at the data model's limits: 300 dots in 12 rings of 25, 400 polygons
  // (quads, triangles and two caps of 25 vertices), faces turned outward.
  kLimits,
  // The worst case for the fill: 400 polygons of 25 vertices, every one a disc facing the
  // eye that covers most of the page, at 12 depths.
  kCovering,
};

void MakeLimitsObject();
void MakeCoveringObject();

// The object in the given view, spinning about all three axes, after the first frame
// (the one that computes the normals; the rest only turn them).
void StartSpinning(BenchObject object, int view);
