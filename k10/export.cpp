#include "k10/export.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <algorithm>
#include <assimp/Exporter.hpp>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "geometry/fixedl.h"
#include "k10/axes.h"
#include "k10/error.h"
#include "k10/memory_io.h"
#include "k10/object_file.h"
#include "k10/output.h"
#include "k10/ramps.h"
#include "state/state.h"

namespace {

struct Format {
  const char* extension;
  const char* assimp_id;
  bool triangles_only;  // the format (or Assimp's writer for it) holds only triangles
};

const Format kFormats[] = {
    {".obj", "obj", false},   {".ply", "ply", false}, {".stl", "stlb", true},
    {".gltf", "gltf2", true}, {".glb", "glb2", true}, {".dae", "collada", false},
};

const Format& FormatFor(const std::string& out) {
  std::string lower = out;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const Format& f : kFormats) {
    const std::string ext = f.extension;
    if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return f;
  }
  throw K10Error(out + ": the extension must be .obj, .ply, .stl, .gltf, .glb or .dae.");
}

aiMaterial* RampMaterial(int ramp) {
  auto* material = new aiMaterial;
  const aiString name("ramp" + std::to_string(ramp));
  material->AddProperty(&name, AI_MATKEY_NAME);
  const Rgb8 c = RampColour(ramp);
  const aiColor4D colour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
  material->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
  material->AddProperty(&colour, 1, AI_MATKEY_BASE_COLOR);
  return material;
}

// The faces a polygon is written as: itself, or for a format of triangles only the fan
// around its first vertex, the triangles the polygon view fills.
std::vector<std::vector<int>> FacesOf(const PolygonTYPE& p, bool triangles_only) {
  if (!triangles_only) return {std::vector<int>(p.vertex, p.vertex + p.NumOfVertices)};
  std::vector<std::vector<int>> fan;
  for (int k = 1; k + 1 < p.NumOfVertices; k++) fan.push_back({p.vertex[0], p.vertex[k], p.vertex[k + 1]});
  return fan;
}

// One mesh of the polygons of one ramp; its vertices are the dots those polygons use.
aiMesh* RampMesh(int ramp, unsigned material_index, bool triangles_only) {
  std::map<int, unsigned> vertex_of_dot;
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < NumOfPolygons; i++) {
    if (Polygon[i].color != ramp || Polygon[i].NumOfVertices < 3) continue;
    for (auto& face : FacesOf(Polygon[i], triangles_only)) faces.push_back(std::move(face));
    for (int v = 0; v < Polygon[i].NumOfVertices; v++) vertex_of_dot.emplace(Polygon[i].vertex[v], 0);
  }
  auto* mesh = new aiMesh;
  mesh->mName = aiString("ramp" + std::to_string(ramp));
  mesh->mMaterialIndex = material_index;
  mesh->mNumVertices = static_cast<unsigned>(vertex_of_dot.size());
  mesh->mVertices = new aiVector3D[mesh->mNumVertices];
  // The ramp's colour on every vertex too: PLY, for one, keeps no materials.
  const Rgb8 c = RampColour(ramp);
  mesh->mColors[0] = new aiColor4D[mesh->mNumVertices];
  std::fill(mesh->mColors[0], mesh->mColors[0] + mesh->mNumVertices,
            aiColor4D(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f));
  unsigned next = 0;
  for (auto& [dot, index] : vertex_of_dot) {
    index = next++;
    const UserPoint p =
        UserFromObject(IntPart(DotObject[dot].ox), IntPart(DotObject[dot].oy), IntPart(DotObject[dot].oz));
    mesh->mVertices[index] =
        aiVector3D(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  }
  mesh->mNumFaces = static_cast<unsigned>(faces.size());
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  for (size_t f = 0; f < faces.size(); f++) {
    aiFace& face = mesh->mFaces[f];
    face.mNumIndices = static_cast<unsigned>(faces[f].size());
    face.mIndices = new unsigned[face.mNumIndices];
    // The order KOB draws is counter-clockwise from outside in these axes: kept as it is.
    for (size_t v = 0; v < faces[f].size(); v++) face.mIndices[v] = vertex_of_dot[faces[f][v]];
    mesh->mPrimitiveTypes |= face.mNumIndices == 3 ? aiPrimitiveType_TRIANGLE : aiPrimitiveType_POLYGON;
  }
  return mesh;
}

}  // namespace

int RunExport(const std::string& path, const std::string& out) {
  const Format& format = FormatFor(out);
  CheckOutput(out, path);
  const int status = LoadObject(path);

  int left_out = 0;
  std::vector<int> ramps;
  for (int i = 0; i < NumOfPolygons; i++) {
    if (Polygon[i].NumOfVertices < 3) {
      left_out++;
      continue;
    }
    if (std::find(ramps.begin(), ramps.end(), Polygon[i].color) == ramps.end())
      ramps.push_back(Polygon[i].color);
  }
  std::sort(ramps.begin(), ramps.end());
  if (ramps.empty()) throw K10Error(path + ": the object has no polygon of 3 or more vertices to export.");

  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = new aiNode("kob");
  scene->mNumMaterials = scene->mNumMeshes = static_cast<unsigned>(ramps.size());
  scene->mMaterials = new aiMaterial*[ramps.size()];
  scene->mMeshes = new aiMesh*[ramps.size()];
  scene->mRootNode->mNumMeshes = static_cast<unsigned>(ramps.size());
  scene->mRootNode->mMeshes = new unsigned[ramps.size()];
  for (size_t m = 0; m < ramps.size(); m++) {
    scene->mMaterials[m] = RampMaterial(ramps[m]);
    scene->mMeshes[m] = RampMesh(ramps[m], static_cast<unsigned>(m), format.triangles_only);
    scene->mRootNode->mMeshes[m] = static_cast<unsigned>(m);
  }

  WrittenFiles files;
  Assimp::Exporter exporter;
  exporter.SetIOHandler(new MemoryWriteSystem(&files));  // the exporter owns it
  if (exporter.Export(scene.get(), format.assimp_id, out) != AI_SUCCESS) {
    std::string why = exporter.GetErrorString();
    std::replace(why.begin(), why.end(), '\n', ' ');
    throw K10Error(out + ": Assimp could not write it: " + why + ".");
  }
  if (files.count(out) == 0) throw K10Error(out + ": Assimp wrote nothing for it.");
  // Each file beside the output (an OBJ's .mtl, a glTF's .bin) is checked before any is
  // written, and written before the file that names it.
  for (const auto& [name, content] : files) CheckOutput(name, path);
  for (const auto& [name, content] : files) {
    if (name == out) continue;
    struct stat existing {};
    if (stat(name.c_str(), &existing) == 0) std::fprintf(stderr, "k10: replacing %s.\n", name.c_str());
    WriteOutput(name, content);
  }
  WriteOutput(out, files.at(out));
  if (left_out > 0)
    std::fprintf(stderr, "k10: left out %d polygon%s with fewer than 3 vertices.\n", left_out,
                 left_out == 1 ? "" : "s");
  return status;
}
