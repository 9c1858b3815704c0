#include "render/polyview.h"

void DrawPolygons() {}
