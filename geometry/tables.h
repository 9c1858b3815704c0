// The sine and cosine tables of half-degree angles.
#pragma once
#include "geometry/fixedl.h"

extern Fixedpoint sine[720];
extern Fixedpoint cosine[720];

void CreateLookupTables();
