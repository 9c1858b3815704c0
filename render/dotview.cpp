#include "render/dotview.h"

void DrawDots() {}
