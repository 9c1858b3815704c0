#include "ui/filemenu.h"

void FileMenu() {}
void SaveObject() {}
void LoadObject() {}
