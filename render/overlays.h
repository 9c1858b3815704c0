// The dot-number and dot-pixel overlays of the polygon and wireframe views.
#pragma once

// Each dot's index in colour 14 when NumbersVisible is 1, then each dot's pixel in its own
// colour when DotsVisible is 1, so a dot lies on the first cell of its number.
void DrawDotOverlays();
