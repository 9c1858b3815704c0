/*
 * Loads a K10 file into a LoadedObject that carries either the object or the kind of failure with
 * a sentence for the user. Loading never touches the object being edited; the caller checks the
 * failure first and then passes the object to StartEditingObject, which installs it and resets the
 * selection.
 */
#include "ui/objectload.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/hostnames.h"
#include "platform/host/openfile.h"
#include "render/colours.h"
#include "state/state.h"

namespace {

LoadedObject CannotOpen(const char* why) {
  LoadedObject loaded;
  loaded.failure = LoadFailure::CannotOpen;
  loaded.sentence = std::string("cannot open it: ") + why + ".";
  return loaded;
}

}  // namespace

LoadedObject LoadObjectFile(const std::string& path) {
  // Cleared so that an error left by an earlier call is not given as the reason.
  errno = 0;
  FILE* file = OpenRegularFile(path);
  // A name that is there but no regular file fails before anything sets errno.
  if (!file) return CannotOpen(errno ? std::strerror(errno) : "it is not a regular file");
  LoadedObject loaded;
  const char* refusal = nullptr;
  loaded.failure = ReadK10Object(file, loaded.object, &refusal);
  std::fclose(file);
  if (loaded.failure != LoadFailure::None) {
    loaded.sentence = refusal;
    loaded.object = K10Object{};  // what the reader got before it stopped is no object
  }
  return loaded;
}

LoadedObject LoadTypedObjectFile(const char* typed) {
  bool ambiguous = false;
  const std::string name = HostFileName(typed, &ambiguous);
  if (ambiguous) return CannotOpen("two or more files have that name but for case");
  return LoadObjectFile(name);
}

void StartEditingObject(const K10Object& object) {
  InstallK10Object(object);
  CurrentDot = 0;
  CurrentPolygon = 0;
  // This must follow InstallK10Object, which gives all dots the ordinary colour. Dot 0 exists
  // because a loaded object has at least one dot.
  DotObject[0].color = kCurrentDotColour;
  CalculationNeeded = 1;
}
