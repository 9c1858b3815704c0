#include "edit/polycreate.h"

void CreateNewPolygon() {}
