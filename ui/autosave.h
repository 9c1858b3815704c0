// The autosave: an object with changes not yet stored is written every two minutes to
// autosave-RUN.k10 in the recovery folder (RUN names this run of the program), so that a power
// cut or a kill loses at most that much work. An autosave left by an editor that no longer
// runs becomes a recovery copy.
#pragma once
#include <cstdint>

// Writes the autosave when two minutes have passed since the last one (or since the first
// call) and the object holds changes that neither a file nor the autosave holds.
void AutosaveIfDue(uint64_t now_ms);
// The object is stored, or kept as a recovery copy: the autosave is no longer needed.
void RemoveAutosave();
// Turns the autosave of every editor run that has ended into a recovery copy, with one line
// on standard output for each; from then on this run is seen as going by the others.
void RecoverAbandonedAutosaves();
// This run ends: the others may take what it leaves as abandoned.
void EndRun();
