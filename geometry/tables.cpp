#include "geometry/tables.h"

Fixedpoint sine[720];
Fixedpoint cosine[720];

void CreateLookupTables() {}
