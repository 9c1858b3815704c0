#include "geometry/rotate.h"

void RotateDots() {}
