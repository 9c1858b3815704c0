// Rotation and projection of the dots.
#pragma once

void RotateDots();
