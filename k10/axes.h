// The axes the user sees (the info panel's): X = -ox, Y = oz, Z = oy. Right-handed, Y up and
// Z toward the viewer, the convention of glTF and OBJ; a proper rotation of the object's axes,
// so vertex order (and with it the facing of a polygon) means the same in both.
#pragma once

struct UserPoint {
  double x, y, z;
};

inline UserPoint UserFromObject(double ox, double oy, double oz) { return {-ox, oz, oy}; }

struct ObjectPoint {
  double ox, oy, oz;
};

inline ObjectPoint ObjectFromUser(double x, double y, double z) { return {-x, z, y}; }
