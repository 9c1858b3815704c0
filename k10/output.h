// The files k10 writes: every one is whole before it replaces what was there, and only
// regular files are written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Throws K10Error when out is a device, FIFO, folder or other non-regular file, or the same
// file as in (in may be empty). A name that does not exist yet is fine.
void CheckOutput(const std::string& out, const std::string& in);
// The bytes write puts into a FILE*; throws K10Error (naming out) when write returns false.
std::vector<uint8_t> BytesWritten(const std::string& out, const std::function<bool(FILE*)>& write);
// Saves content as path through the safe save; throws K10Error when it cannot.
void WriteOutput(const std::string& path, const std::vector<uint8_t>& content);
// The same, for the files of an import or an export: an existing file whose bytes differ is
// first kept as a replaced copy, as the editor's save keeps one.
void WriteOutputKeepingOld(const std::string& path, const std::vector<uint8_t>& content);
// Throws K10Error when a file written beside the output (an OBJ's .mtl, a glTF's .bin) is a
// symbolic link: the user named the output, not where a link beside it leads.
void CheckSideFile(const std::string& path);
// Throws K10Error when two of names are one file (a hard link, or a link to another's file):
// the one written last would take the place of the other.
void CheckDistinctFiles(const std::vector<std::string>& names);
