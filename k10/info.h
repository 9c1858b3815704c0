// k10 info: what an object file holds, for people or (--json) for scripts.
#pragma once
#include <string>
#include <vector>

// Prints each file's summary to standard output; returns 0 when all were valid, 1 when one
// was outside the data model, 2 when one could not be read.
int RunInfo(const std::vector<std::string>& paths, bool json);
