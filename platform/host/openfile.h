// Opening a file to read, as fopen(name, "rb") would, but only a regular file and never
// waiting: a FIFO, a device or a folder given as the name gets no stream.
#pragma once
#include <cstdio>
#include <string>

FILE* OpenRegularFile(const std::string& path);
