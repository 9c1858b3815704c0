#include "render/infopanel.h"

void UpdateInfoPanel() {}
