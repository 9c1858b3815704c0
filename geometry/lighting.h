// Polygon normals, the light and flat shading.
#pragma once

void SetupLightSource();
void CalculateNormals();
void RotateNormals();
void CalculateColor();
