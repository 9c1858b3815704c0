#include "core/editor.h"

int main() { return KobMain(); }
