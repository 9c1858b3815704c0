// Loading an object file: the one way the load dialog, the file named on kob's command line,
// the intro and the k10 tool read a file and put its object in memory.
#pragma once
#include <string>

#include "ui/k10file.h"

// What loading a file gave. Only a file that loads has an object; a failed load changes
// nothing in memory.
struct LoadedObject {
  LoadFailure failure = LoadFailure::None;
  // Why it failed, without the file's name: "cannot open it: <reason>." or the reader's
  // refusal. Empty when it loaded.
  std::string sentence;
  K10Object object;  // object.left_out: the file's polygons on dots it lacks, left out
};

// Reads the file at path, a host name used as it is; only a regular file is opened.
LoadedObject LoadObjectFile(const std::string& path);
// The same for a name as the user types it, found as HostFileName finds it; a name that
// matches two files but for case opens neither.
LoadedObject LoadTypedObjectFile(const char* typed);

// Puts a loaded object in memory to be edited: dot 0 and polygon 0 current, dot 0 in the
// current dot's colour, the normals due.
void StartEditingObject(const K10Object& object);
