#include "render/wireframe.h"

void DrawWireframes() {}
