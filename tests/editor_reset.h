// Every editor global back to its value when the program is loaded; shared by the tests,
// the soak test and the fuzz targets.
#pragma once

void ResetEditorState();
