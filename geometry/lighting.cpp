#include "geometry/lighting.h"

void SetupLightSource() {}
void CalculateNormals() {}
void RotateNormals() {}
void CalculateColor() {}
