#include "k10/mesh_read.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "k10/error.h"
#include "k10/mesh_arrays.h"
#include "k10/reader_files.h"

namespace {

bool IsGltf(const std::string& path) {
  std::string lower = path.substr(path.size() > 5 ? path.size() - 5 : 0);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == ".gltf" || (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".glb") == 0);
}

MaterialColour ColourOf(const aiMaterial* material) {
  aiColor4D colour;
  // Assimp gives faces that come without a material one of its own, 60 % grey.
  if (!material || material->GetName() == aiString(AI_DEFAULT_MATERIAL_NAME)) return {};
  if (material->Get(AI_MATKEY_COLOR_DIFFUSE, colour) != AI_SUCCESS &&
      material->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
    return {};
  return {true, colour.r, colour.g, colour.b};
}

// One of Assimp's meshes as the arrays both readers hand over; arrays holds what they point into.
struct AssimpArrays {
  std::vector<float> points, colours;
  std::vector<uint32_t> face_sizes, indices;
};

MeshArrays ArraysOf(const aiMesh& mesh, const MaterialColour& material, bool linear, AssimpArrays& arrays) {
  for (unsigned v = 0; v < mesh.mNumVertices; v++) {
    const aiVector3D& p = mesh.mVertices[v];
    arrays.points.insert(arrays.points.end(), {p.x, p.y, p.z});
    if (mesh.HasVertexColors(0)) {
      const aiColor4D& c = mesh.mColors[0][v];
      arrays.colours.insert(arrays.colours.end(), {c.r, c.g, c.b, c.a});
    }
  }
  for (unsigned f = 0; f < mesh.mNumFaces; f++) {
    const aiFace& face = mesh.mFaces[f];
    const unsigned size = face.mIndices ? face.mNumIndices : 0;
    arrays.face_sizes.push_back(size);
    arrays.indices.insert(arrays.indices.end(), face.mIndices, face.mIndices + size);
  }
  return {arrays.points.data(),
          mesh.mNumVertices,
          arrays.face_sizes.data(),
          static_cast<uint32_t>(arrays.face_sizes.size()),
          arrays.indices.data(),
          mesh.HasVertexColors(0) ? arrays.colours.data() : nullptr,
          material,
          linear};
}

// The first number after "line" in the reader's words, or 0.
unsigned long LineOf(const std::string& why) {
  std::string lower = why;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (size_t at = lower.find("line"); at != std::string::npos; at = lower.find("line", at + 4)) {
    size_t k = at + 4;
    while (k < lower.size() && (lower[k] == ' ' || lower[k] == ':' || lower[k] == '#')) k++;
    size_t end = k;
    while (end < lower.size() && end - k < 9 && std::isdigit(static_cast<unsigned char>(lower[end]))) end++;
    if (end > k) return std::stoul(lower.substr(k, end - k));
  }
  return 0;
}

// Where the reader's words quote a word it could not take as a number, the first line of in
// holding that word, or 0.
unsigned long LineQuoted(const std::string& in, const std::string& why) {
  const std::string opening = "Cannot parse string \"";
  const size_t at = why.find(opening);
  if (at == std::string::npos) return 0;
  std::string word;
  for (size_t k = at + opening.size(); k < why.size() && word.size() < 64; k++) {
    const unsigned char c = why[k];
    if (c == '"' || c == '?' || std::isspace(c) || c < 0x20 || c >= 0x7f) break;
    word += static_cast<char>(c);
  }
  if (word.find_first_not_of("0123456789.+-eE") == std::string::npos) return 0;
  std::ifstream file(in, std::ios::binary);
  std::string line;
  for (unsigned long number = 1; number <= 10'000'000 && std::getline(file, line); number++) {
    std::istringstream words(line);
    for (std::string w; words >> w;)
      if (w == word) return number;
  }
  return 0;
}

// Assimp's glTF reader drops a face that names a vertex past the end of its mesh with no more
// than a warning; OBJ and PLY refuse such a file, and so k10 refuses it whatever the format.
class FacesDroppedWatch : public Assimp::LogStream {
 public:
  FacesDroppedWatch() {
    Assimp::DefaultLogger::create(nullptr, Assimp::Logger::NORMAL, 0);
    Assimp::DefaultLogger::get()->attachStream(this, Assimp::Logger::Warn);
  }
  ~FacesDroppedWatch() override {
    Assimp::DefaultLogger::get()->detachStream(this, Assimp::Logger::Warn);
    Assimp::DefaultLogger::kill();
  }
  FacesDroppedWatch(const FacesDroppedWatch&) = delete;
  FacesDroppedWatch& operator=(const FacesDroppedWatch&) = delete;
  void write(const char* message) override {
    seen_ = seen_ || std::strstr(message, "out-of-range indices") != nullptr;
  }
  bool Seen() const { return seen_; }

 private:
  bool seen_ = false;
};

}  // namespace

std::string NotReadableSentence(const std::string& in, const std::string& why, bool known_format) {
  // The reader's own words may quote the file: only what they say of where is kept.
  if (why.empty() || (!known_format && why.find("No suitable reader found") != std::string::npos))
    return in + ": cannot read it: it is in no format k10 reads.";
  const size_t slash = in.find_last_of('/');
  const std::string name = slash == std::string::npos ? in : in.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  std::string format = dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
  bool plain = !format.empty() && format.size() <= 8;
  for (char& c : format) {
    plain = plain && std::isalnum(static_cast<unsigned char>(c));
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (why.find("could not open") != std::string::npos || why.find("Could not open") != std::string::npos ||
      why.find("Unable to open") != std::string::npos)
    return in +
           ": cannot read it: it needs another file that k10 could not open (only files in its own "
           "folder are read).";
  unsigned long line = LineOf(why);
  if (line == 0) line = LineQuoted(in, why);
  return in + ": cannot read it: the file is not a readable " + (plain ? format : "mesh") +
         (line > 0 ? " (line " + std::to_string(line) + ")" : "") + ".";
}

ReadMesh ReadMeshFile(const std::string& in) {
  FacesDroppedWatch dropped;
  Assimp::Importer importer;
  // Given a bare name, a reader tries the last part of a name the file gives in the current
  // folder: named with its folder, a file names its other files as it does from anywhere else.
  const std::string path = in.find('/') == std::string::npos ? "./" + in : in;
  auto* files = new ConfinedReadSystem(path, kReaderByteBudget);
  importer.SetIOHandler(files);  // the importer owns it
  // Identical positions are merged below, across meshes too. (Assimp's own merging joins
  // vertices of different colours in a PLY file.)
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_ValidateDataStructure | aiProcess_PreTransformVertices | aiProcess_SortByPType);
  if (!scene) {
    if (files->BudgetSpent()) throw K10Error(in + ": cannot read it: it needs more than 1 GiB of files.", 2);
    const std::string why = importer.GetErrorString();
    // Assimp catches a failed allocation itself and says so in its own words.
    if (why.find("bad_alloc") != std::string::npos) throw std::bad_alloc();
    const size_t dot = in.find_last_of('.');
    const bool known = dot != std::string::npos && importer.IsExtensionSupported(in.substr(dot));
    throw K10Error(NotReadableSentence(in, why, known), 2);
  }
  if (dropped.Seen())
    throw K10Error(in + ": cannot read it: a face names a vertex the file does not have.", 2);
  MeshReading reading;
  for (unsigned m = 0; m < scene->mNumMeshes; m++) {
    const aiMesh* source = scene->mMeshes[m];
    const MaterialColour material = ColourOf(
        source->mMaterialIndex < scene->mNumMaterials ? scene->mMaterials[source->mMaterialIndex] : nullptr);
    AssimpArrays arrays;
    AddMeshArrays(reading, ArraysOf(*source, material, IsGltf(in), arrays));
  }
  ReadMesh& read = reading.read;
  read.files_refused = files->Refused();
  read.files_read = files->Opened();
  return read;
}
