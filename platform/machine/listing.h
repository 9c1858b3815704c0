// The wide listing of the object files (*.k10) of the current directory, paged.
#pragma once

// Returns 0 when listed, non-zero when the directory could not be read.
int ListObjectFiles();
