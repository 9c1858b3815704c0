// The wireframe view.
#pragma once

void DrawWireframes();
