// The dot view.
#pragma once

void DrawDots();
