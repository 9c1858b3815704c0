// The file menu with its save and load dialogs.
#pragma once

void FileMenu();
void SaveObject();
void LoadObject();
