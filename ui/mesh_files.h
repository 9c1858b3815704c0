// Mesh files of other formats, read and written by the k10 tool in a child process with
// limits, so that a hostile or huge file can neither crash nor freeze the editor.
#pragma once
#include <string>

#include "platform/host/child_process.h"

// Names whose extension (in any case) k10 import reads, or k10 export writes.
bool IsMeshImportName(const std::string& name);
bool IsMeshExportName(const std::string& name);

// Imports the host file into the editor and reports on the text screen: what the import
// said, then "Object loaded." or why not. The object has no current file and counts as
// changed. False when the object in memory was kept, with k10's sentence on why in *reason
// (when given; empty when k10 gave none).
bool ImportMeshAndReport(const std::string& host_path, std::string* reason = nullptr);
// Writes the object to the host file in its format and reports; the current file and the
// changed mark stay as they were.
void ExportMeshAndReport(const std::string& host_path, const char* typed);

// The limits of the child that imports: KOB_IMPORT_CPU_SECONDS, 1 to 3600 (60 when unset or
// not a number), and KOB_IMPORT_MEMORY_MB, 64 to 65536 (2048 likewise); a number outside
// its range is taken as the nearest end.
ChildLimits ImportLimitsFrom(const char* cpu_seconds, const char* memory_mb);
// Reads them from the environment, once at start.
void ReadImportLimits();
