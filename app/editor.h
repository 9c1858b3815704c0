// Start-up, the frame loop and shut-down.
#pragma once

// The program's main: start-up, intro, the editor loop and shut-down. Returns the exit status.
int KobMain();
// Start-up before the intro: every global at its start value, tables, light, font, graphics
// screen with the palette, and a new object in the polygon view with the normals due.
void StartUp();
// One frame of the editor.
void RunEditor();
