// Limits on k10 itself, for a caller such as a thumbnailer that must never wait long: past
// the processor time the process ends with one sentence and status 2, writing nothing.
#pragma once
#include "k10/reader_cage.h"

// seconds 0 and memory_mib 0 leave that limit as it is.
void LimitThisProcess(const ReaderLimits& limits);
