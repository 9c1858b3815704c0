#include "ui/recovery.h"

void NoteObjectStored() {}

void KeepRecoveryCopy() {}
