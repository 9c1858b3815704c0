#include "edit/scale.h"

void ScaleObject() {}
