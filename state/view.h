// How the editor looks at the object: the view modes, the camera presets and the eye's
// distance, named once for the editor and for k10.
#pragma once

#include "geometry/fixedl.h"

// The values of ViewMode. The frame draws any other value as wireframes.
constexpr int kDotView = 0;
constexpr int kWireframeView = 1;
constexpr int kPolygonView = 2;

// The eye's distance from the object (Depth), in whole units: '<' and '>' step it within
// the limits, '.' puts the default back.
constexpr int kNearestDepth = 700;
constexpr int kFarthestDepth = 3000;
constexpr int kDepthStep = 100;
constexpr Fixedpoint kDefaultDepth = 1024 * 65536;  // Depth at start and after the '.' key

// The camera menu's views; the menu answers with the first letter of the name. Angles are
// in half degrees: 180 is a quarter turn.
struct CameraPreset {
  const char* name;
  int x, y, z;
};

constexpr CameraPreset kCameraPresets[] = {
    {"front", 0, 0, 0},   {"back", 0, 360, 0},  {"left", 0, 180, 0},
    {"right", 0, 540, 0}, {"above", 540, 0, 0}, {"under", 180, 0, 0},
};
