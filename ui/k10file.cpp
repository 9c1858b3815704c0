#include "ui/k10file.h"

bool WriteK10(FILE*) { return false; }
const char* ReadK10(FILE*) { return "Reading object files is not built yet."; }
