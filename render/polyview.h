// The polygon view.
#pragma once

void DrawPolygons();
