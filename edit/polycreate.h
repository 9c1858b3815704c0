// The polygon creation dialog.
#pragma once

void CreateNewPolygon();
