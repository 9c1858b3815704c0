// The program's own state outside the machine, and the one reset that gives all of it its
// start value. Beside the globals of state/state.h (ResetEditorState), the program keeps:
//
//   edit/history.cpp     the undo and redo steps and the open run of moves     ClearHistory
//   ui/recovery.cpp      the bytes of the object last loaded, saved or made    NoteObjectStored
//                        new, and of the newest recovery copy
//   ui/current_file.cpp  the file Ctrl+S saves to and the title names       ForgetCurrentFile
//   ui/startfile.cpp     FileToOpenAtStart, set by main from the command line  none: an input
//   geometry/tables.cpp  the sine and cosine tables                            CreateLookupTables
//
// The emulated PC and the host keep the rest:
//
//   platform/machine/machine.cpp        video memory, palette, text screen,    ResetMachine
//                                       keyboard, mouse and speaker
//   platform/machine/pending_fills.cpp  the fills the kit holds back           ResetMachine
//   platform/machine/kit.cpp            VisiblePageOffs and HiddenPageOffs     x_set_mode and
//                                       (ResetMachine leaves them)             x_set_doublebuffer
//   platform/machine/backend.cpp        the backend the machine runs on        InstallBackend
//   platform/machine/shell.cpp          the DOS shell's child while it runs    ends with the child
//   platform/host/signals.cpp           the quit signals' flag and pipe        none: once a run
//   platform/host/trace.cpp             the KOB_TRACE file                     none: once a run
//
// A program as it is loaded is ResetMachine and ResetProgramState; start-up goes on from there.
#pragma once

// Every global of the state module, the undo history and the recovery mark back to their
// start values. The tables are left alone: they come out the same every time.
void ResetProgramState();
