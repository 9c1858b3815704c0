/*
 * Passes object files through the editor's loader and writer, and boils down what the loader found
 * to an exit status. A failed load throws before StartEditingObject is reached; a load with flawed
 * polygons still goes through and is reported afterwards.
 */
#include "k10/object_file.h"

#include <cstdio>

#include "k10/error.h"
#include "k10/output.h"
#include "k10/ramps.h"
#include "ui/objectload.h"

int LoadObject(const std::string& path) {
  const LoadedObject loaded = LoadObjectFile(path);
  if (loaded.failure != LoadFailure::None)
    throw K10Error(path + ": " + loaded.sentence, StatusOf(loaded.failure));
  StartEditingObject(loaded.object);
  int status = 0;
  if (loaded.object.left_out > 0) {
    std::fprintf(stderr, "k10: %s: %s\n", path.c_str(), LeftOutSentence(loaded.object.left_out).c_str());
    status = 1;
  }
  const int outside = ColoursOutside(loaded.object);
  if (outside > 0) {
    std::fprintf(stderr, "k10: %s: %s\n", path.c_str(), ColoursOutsideSentence(outside).c_str());
    status = 1;
  }
  return status;
}

int StatusOf(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::None: return 0;
    case LoadFailure::OutsideDataModel: return 1;
    case LoadFailure::CannotOpen:
    case LoadFailure::CannotRead: return 2;
  }
  // Reached only by a value the switch does not name, which then counts as unreadable.
  return 2;
}

// Counts polygons, not distinct colours: three faces of colour 16 give 3.
int ColoursOutside(const K10Object& object) {
  int count = 0;
  for (const K10Object::Face& face : object.faces)
    if (!RampInModel(face.color)) count++;
  return count;
}

void SaveObject(const std::string& path) { WriteOutputKeepingOld(path, BytesWritten(path, WriteK10)); }
