// k10 export and k10 import on the sample objects: what goes out comes back, and faces are
// wound so that other programs see the sides KOB shows.
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <set>

#include "geometry/fixedl.h"
#include "geometry/lighting.h"
#include "state/state.h"
#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

const char* const kSamples[] = {"cube.k10", "house.k10", "kob.k10", "ship.k10"};

// The largest extent of the object in the arrays: importing at that size keeps the scale.
int LargestExtent() {
  int extent = 0;
  for (int a = 0; a < 3; a++) {
    int low = 0, high = 0;
    for (int i = 0; i < NumOfDots; i++) {
      const Fixedpoint c[3] = {DotObject[i].ox, DotObject[i].oy, DotObject[i].oz};
      low = i == 0 ? IntPart(c[a]) : std::min(low, IntPart(c[a]));
      high = i == 0 ? IntPart(c[a]) : std::max(high, IntPart(c[a]));
    }
    extent = std::max(extent, high - low);
  }
  return extent;
}

// The object without its colours: Assimp's PLY reader (Debian's 5.2.5) keeps no face colour,
// so a PLY comes back grey; its colours are checked in the file itself (export_test.cpp).
CanonicalObject WithoutRamps(CanonicalObject object) {
  for (auto& polygon : object.polygons) polygon.first = 0;
  std::sort(object.polygons.begin(), object.polygons.end());
  return object;
}

TEST(K10RoundTrip, SamplesComeBackWithTheSameDotsPolygonsAndRamps) {
  ScratchDir dir("k10-roundtrip");
  for (const char* sample : kSamples) {
    ASSERT_TRUE(LoadK10(SampleObject(sample))) << sample;
    const CanonicalObject original = CanonicalFromArrays();
    const std::string size = std::to_string(LargestExtent());
    for (const char* ext : {"obj", "ply", "gltf", "glb", "dae"}) {
      SCOPED_TRACE(std::string(sample) + " through ." + ext);
      // A name of its own for each: an OBJ's .mtl or a glTF's .bin replaced would be said.
      const std::string mesh = dir.path() + "/" + sample + "." + ext, back = dir.path() + "/back.k10";
      const RunResult exported = RunK10({"export", SampleObject(sample), "-o", mesh});
      ASSERT_EQ(exported.status, 0) << exported.err;
      EXPECT_EQ(exported.err, "");
      const RunResult imported = RunK10({"import", mesh, "-o", back, "--size", size, "--keep-origin"});
      ASSERT_EQ(imported.status, 0) << imported.err;
      ASSERT_TRUE(LoadK10(back));
      if (std::string(ext) == "ply")
        EXPECT_TRUE(WithoutRamps(CanonicalFromArrays()) == WithoutRamps(original));
      else EXPECT_TRUE(CanonicalFromArrays() == original);
    }
  }
}

// Newell's normal of a face as the file gives it, turned into the object's axes.
std::array<double, 3> ObjectNormal(const aiMesh* mesh, const aiFace& face) {
  double n[3] = {0, 0, 0};
  for (unsigned k = 0; k < face.mNumIndices; k++) {
    const aiVector3D& a = mesh->mVertices[face.mIndices[k]];
    const aiVector3D& b = mesh->mVertices[face.mIndices[(k + 1) % face.mNumIndices]];
    n[0] += (a.y - b.y) * (a.z + b.z);
    n[1] += (a.z - b.z) * (a.x + b.x);
    n[2] += (a.x - b.x) * (a.y + b.y);
  }
  return {-n[0], n[2], n[1]};  // ox = -X, oy = Z, oz = Y
}

std::array<int, 3> ObjectPoint(const aiVector3D& p) {
  return {static_cast<int>(std::lround(-p.x)), static_cast<int>(std::lround(p.z)),
          static_cast<int>(std::lround(p.y))};
}

// The polygon of the object holding every corner of the face.
int PolygonHolding(const aiMesh* mesh, const aiFace& face) {
  for (int i = 0; i < NumOfPolygons; i++) {
    std::set<std::array<int, 3>> corners;
    for (int v = 0; v < Polygon[i].NumOfVertices; v++) {
      const DotTYPE& d = DotObject[Polygon[i].vertex[v]];
      corners.insert({IntPart(d.ox), IntPart(d.oy), IntPart(d.oz)});
    }
    bool all = true;
    for (unsigned k = 0; k < face.mNumIndices; k++)
      all = all && corners.count(ObjectPoint(mesh->mVertices[face.mIndices[k]]));
    if (all) return i;
  }
  return -1;
}

TEST(K10Export, FacesPointWhereKobsNormalsPoint) {
  ScratchDir dir("k10-winding");
  for (const char* sample : kSamples) {
    for (const char* ext : {"obj", "gltf", "stl"}) {
      SCOPED_TRACE(std::string(sample) + " as ." + ext);
      const std::string mesh_path = dir.path() + "/out." + ext;
      ASSERT_EQ(RunK10({"export", SampleObject(sample), "-o", mesh_path}).status, 0);
      ASSERT_TRUE(LoadK10(SampleObject(sample)));
      CalculateNormals();
      Assimp::Importer importer;
      const aiScene* scene = importer.ReadFile(mesh_path, 0);
      ASSERT_NE(scene, nullptr) << importer.GetErrorString();
      int faces = 0;
      for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned f = 0; f < mesh->mNumFaces; f++, faces++) {
          const int p = PolygonHolding(mesh, mesh->mFaces[f]);
          ASSERT_GE(p, 0) << "face " << f << " of mesh " << m << " matches no polygon";
          const std::array<double, 3> n = ObjectNormal(mesh, mesh->mFaces[f]);
          const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
          const double along =
              (n[0] * Polygon[p].normalox + n[1] * Polygon[p].normaloy + n[2] * Polygon[p].normaloz) /
              (length * 65536.0);
          EXPECT_GT(along, 0.999) << "polygon " << p;
        }
      }
      EXPECT_GE(faces, NumOfPolygons);
    }
  }
}

TEST(K10Export, PolygonsUnderThreeVerticesAreLeftOutAndCounted) {
  ScratchDir dir("k10-short");
  const std::string object = dir.path() + "/short.k10", mesh = dir.path() + "/short.obj";
  // Four dots; a triangle of ramp 3, a two-vertex polygon and an empty one.
  WriteValues(object, {4, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 100, 0, 3, 3, 0, 1, 2, 3, 2, 0, 1, 4, 0, 5});
  const RunResult r = RunK10({"export", object, "-o", mesh});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "k10: left out 2 polygons with fewer than 3 vertices.\n");
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(mesh, 0);
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(scene->mNumMeshes, 1u);
  EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
}

TEST(K10Export, RefusesWhatItCannotWrite) {
  ScratchDir dir("k10-export-refusals");
  const std::string lonely = dir.path() + "/dot.k10";
  WriteValues(lonely, {1, 0, 0, 0, 0});
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"unknown extension", SampleObject("cube.k10"), dir.path() + "/cube.xyz"},
      {"missing object", dir.path() + "/none.k10", dir.path() + "/none.obj"},
      {"no polygons", lonely, dir.path() + "/dot.obj"},
      {"folder missing", SampleObject("cube.k10"), dir.path() + "/no/such/cube.obj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunK10({"export", c.in, "-o", c.out});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("k10: ", 0), 0u) << r.err;
    EXPECT_FALSE(FileExists(c.out));
  }
}

}  // namespace
