#include "k10/import.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "geometry/fixedl.h"
#include "k10/axes.h"
#include "k10/error.h"
#include "k10/object_file.h"
#include "k10/ramps.h"
#include "k10/shape.h"
#include "k10/simplify.h"
#include "state/state.h"

namespace {

constexpr float kLargestCoordinate = 500.0f;

constexpr int kPlainRamp = 2;  // grey, for faces that come with no colour

int MaterialRamp(const aiMaterial* material) {
  aiColor4D colour;
  // Assimp gives faces that come without a material one of its own, 60 % grey.
  if (!material || material->GetName() == aiString(AI_DEFAULT_MATERIAL_NAME)) return kPlainRamp;
  if (material->Get(AI_MATKEY_COLOR_DIFFUSE, colour) != AI_SUCCESS &&
      material->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
    return kPlainRamp;
  return NearestRamp(colour.r * 255.0, colour.g * 255.0, colour.b * 255.0);
}

// Every triangle of the scene on one set of points, identical positions merged, in the
// object's axes; each triangle takes its vertex colours' mean, else its material's colour.
TriangleMesh ReadMesh(const std::string& in) {
  Assimp::Importer importer;
  // Identical positions are merged below, across meshes too. (Assimp's own merging joins
  // vertices of different colours in a PLY file.)
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  const aiScene* scene = importer.ReadFile(
      in, aiProcess_ValidateDataStructure | aiProcess_PreTransformVertices | aiProcess_SortByPType);
  if (!scene) {
    std::string why = importer.GetErrorString();
    std::replace(why.begin(), why.end(), '\n', ' ');
    while (!why.empty() && (why.back() == ' ' || why.back() == '.')) why.pop_back();
    throw K10Error(in + ": cannot read it: " + (why.empty() ? "unknown format" : why) + ".");
  }
  TriangleMesh mesh;
  std::map<std::array<float, 3>, unsigned> point_of;
  for (unsigned m = 0; m < scene->mNumMeshes; m++) {
    const aiMesh* source = scene->mMeshes[m];
    const int material_ramp = MaterialRamp(
        source->mMaterialIndex < scene->mNumMaterials ? scene->mMaterials[source->mMaterialIndex] : nullptr);
    std::vector<unsigned> point(source->mNumVertices);
    for (unsigned v = 0; v < source->mNumVertices; v++) {
      const aiVector3D& p = source->mVertices[v];
      const ObjectPoint o = ObjectFromUser(p.x, p.y, p.z);
      const std::array<float, 3> key = {float(o.ox), float(o.oy), float(o.oz)};
      auto [it, added] = point_of.emplace(key, static_cast<unsigned>(mesh.points.size()));
      if (added) mesh.points.push_back(key);
      point[v] = it->second;
    }
    for (unsigned f = 0; f < source->mNumFaces; f++) {
      const aiFace& face = source->mFaces[f];
      if (face.mNumIndices < 3) continue;
      bool finite = true;
      for (unsigned k = 0; k < face.mNumIndices; k++) {
        const aiVector3D& p = source->mVertices[face.mIndices[k]];
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
      }
      if (!finite) continue;  // a face at infinity has no place in the object
      int ramp = material_ramp;
      if (source->HasVertexColors(0)) {
        double rgb[3] = {0, 0, 0};
        for (unsigned k = 0; k < face.mNumIndices; k++) {
          const aiColor4D& c = source->mColors[0][face.mIndices[k]];
          rgb[0] += c.r * 255.0 / face.mNumIndices;
          rgb[1] += c.g * 255.0 / face.mNumIndices;
          rgb[2] += c.b * 255.0 / face.mNumIndices;
        }
        ramp = NearestRamp(rgb[0], rgb[1], rgb[2]);
      }
      // A polygon is fanned out from its first vertex, as the polygon view fills it; the
      // fan comes back together as one polygon when it is convex.
      for (unsigned k = 1; k + 1 < face.mNumIndices; k++)
        mesh.triangles.push_back(
            {{point[face.mIndices[0]], point[face.mIndices[k]], point[face.mIndices[k + 1]]}, ramp});
    }
  }
  if (mesh.triangles.empty()) throw K10Error(in + ": holds no faces to import.");
  return mesh;
}

// Scales about the origin so the largest extent is size; an object that would then reach
// past +-500 is moved to have its centre at the origin. Returns the factor.
double ScaleToSize(TriangleMesh& mesh, int size, bool* centred, const std::string& in) {
  std::array<float, 3> low = mesh.points[mesh.triangles[0].v[0]], high = low;
  for (const Triangle& t : mesh.triangles)
    for (unsigned v : t.v)
      for (int a = 0; a < 3; a++) {
        low[a] = std::min(low[a], mesh.points[v][a]);
        high[a] = std::max(high[a], mesh.points[v][a]);
      }
  double extent = 0;
  for (int a = 0; a < 3; a++) extent = std::max(extent, double(high[a]) - low[a]);
  if (!(extent > 0) || !std::isfinite(extent)) throw K10Error(in + ": all its faces lie on one point.");
  const double factor = size / extent;
  bool outside = false;
  for (int a = 0; a < 3; a++)
    outside = outside || std::fabs(low[a] * factor) > kLargestCoordinate ||
              std::fabs(high[a] * factor) > kLargestCoordinate;
  *centred = outside;
  for (auto& p : mesh.points)
    for (int a = 0; a < 3; a++) {
      const double centre = outside ? (double(low[a]) + high[a]) / 2 : 0.0;
      p[a] = static_cast<float>(
          std::clamp((p[a] - centre) * factor, -double(kLargestCoordinate), double(kLargestCoordinate)));
    }
  return factor;
}

void PutInObjectArrays(const Shape& shape) {
  NumOfDots = static_cast<int>(shape.dots.size());
  for (int i = 0; i < NumOfDots; i++) {
    DotObject[i].ox = FromInt(shape.dots[i][0]);
    DotObject[i].oy = FromInt(shape.dots[i][1]);
    DotObject[i].oz = FromInt(shape.dots[i][2]);
  }
  NumOfPolygons = static_cast<int>(shape.faces.size());
  for (int i = 0; i < NumOfPolygons; i++) {
    const Face& f = shape.faces[i];
    Polygon[i].NumOfVertices = static_cast<int>(f.v.size());
    for (size_t v = 0; v < f.v.size(); v++) Polygon[i].vertex[v] = f.v[v];
    Polygon[i].color = f.ramp;
  }
}

bool Fits(const Shape& shape, const ImportOptions& o) {
  return !shape.dots.empty() && static_cast<int>(shape.dots.size()) <= o.max_dots &&
         static_cast<int>(shape.faces.size()) <= o.max_polygons;
}

}  // namespace

void RunImport(const std::string& in, const std::string& out, const ImportOptions& options) {
  if (options.size < 1 || options.size > 1000) throw K10Error("--size must be from 1 to 1000.");
  if (options.max_dots < 3 || options.max_dots > kMaxDots)
    throw K10Error("--max-dots must be from 3 to 300.");
  if (options.max_polygons < 1 || options.max_polygons > kMaxPolygons)
    throw K10Error("--max-polygons must be from 1 to 400.");

  TriangleMesh mesh = ReadMesh(in);
  std::set<unsigned> used;
  for (const Triangle& t : mesh.triangles) used.insert(t.v, t.v + 3);
  std::printf("Read %s: %zu dots, %zu triangles (polygons fanned out).\n", in.c_str(), used.size(),
              mesh.triangles.size());

  bool centred = false;
  const double factor = ScaleToSize(mesh, options.size, &centred, in);
  std::printf("Scaled by %g so the largest extent is %d%s.\n", factor, options.size,
              centred ? ", centred on the origin" : "");

  // The file's own polygons are kept as they are unless joining triangles is needed to fit.
  Shape shape = BuildShape(mesh, kMaxVertices, false);
  if (!Fits(shape, options)) shape = BuildShape(mesh, kMaxVertices, true);
  if (!Fits(shape, options)) {
    const Simplified simplified =
        SimplifyToFit(mesh, options.max_dots, options.max_polygons, [&](const TriangleMesh& m) {
          shape = BuildShape(m, kMaxVertices, true);
          return Fits(shape, options);
        });
    if (!simplified.fits)
      throw K10Error(in + ": cannot be simplified to within " + std::to_string(options.max_dots) +
                     " dots and " + std::to_string(options.max_polygons) +
                     " polygons without losing most of its surface.");
    std::printf("Simplified to %d triangles (error %.2f units).\n", simplified.triangles, simplified.error);
  }
  if (shape.turned_inside_out) std::printf("Turned every face over: the mesh was wound inward.\n");
  std::printf("Joined %d triangles into %zu convex polygons.\n", shape.triangles, shape.faces.size());

  PutInObjectArrays(shape);
  SaveObject(out);
  std::set<int> ramps;
  for (const Face& f : shape.faces) ramps.insert(f.ramp);
  std::printf("Wrote %s: %zu dots, %zu polygons, colour ramps", out.c_str(), shape.dots.size(),
              shape.faces.size());
  for (int r : ramps) std::printf(" %d", r);
  std::printf(".\n");
}
