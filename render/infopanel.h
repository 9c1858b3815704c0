// The info panel across the top of the graphics screen.
#pragma once

void UpdateInfoPanel();
