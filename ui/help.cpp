#include "ui/help.h"

void ShowHelpScreen() {}
