/*
 * Turns the loaded KOB object into the bytes of a mesh file that other programs read, chosen by
 * the extension of the output name. RunExport checks the options, has LoadObject fill the global
 * dot and polygon tables, and copies them into a Mesh that no longer depends on those tables. A
 * writer for the format then builds its files wholly in memory, as a map from file name to bytes.
 * The disk is written after the whole set has been built and checked, the file the user named
 * going last. Triangle formats split polygons with Fan; the others keep them whole.
 */
#include "k10/export.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <assimp/Exporter.hpp>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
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
#include "kob_version.h"
#include "state/state.h"

namespace {

// Gltf and Glb stay apart though one writer serves both: the first gives two files, the second a
// single container.
enum class Kind { Obj, Ply, Stl, Gltf, Glb, Collada };

struct Format {
  const char* extension;
  Kind kind;
  const char* name;
  // Whether --unit is accepted: the glTF kinds turn it into a scale, COLLADA writes it into the
  // file.
  bool has_unit;
};

const Format kFormats[] = {
    {".obj", Kind::Obj, "OBJ", false}, {".ply", Kind::Ply, "PLY", false},
    {".stl", Kind::Stl, "STL", false}, {".gltf", Kind::Gltf, "glTF", true},
    {".glb", Kind::Glb, "GLB", true},  {".dae", Kind::Collada, "COLLADA", true},
};

// The reference returned points into kFormats, so it stays valid for the whole run.
const Format& FormatFor(const std::string& out) {
  std::string lower = out;
  // The parameter is unsigned char because tolower is undefined for a negative char, which a byte
  // of a UTF-8 name can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const Format& f : kFormats) {
    const std::string ext = f.extension;
    // Strictly longer, so a bare ".obj" is refused. A match also means the name contains a dot,
    // which WithExtension relies on.
    if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return f;
  }
  throw K10Error(out + ": the extension must be .obj, .ply, .stl, .gltf, .glb or .dae.");
}

// How many metres one unit of --unit is.
double MetresOf(const std::string& unit) {
  if (unit == "m") return 1;
  if (unit == "cm") return 0.01;
  if (unit == "mm") return 0.001;
  // RunExport also calls this function before loading, just for this throw, so a bad unit ends the
  // command early with the status of a bad command line.
  throw K10Error("--unit must be m, cm or mm.", 2);
}

// An empty unit falls through to "meter", which agrees with the meter="1" that WriteCollada writes
// in that case.
const char* ColladaUnitName(const std::string& unit) {
  if (unit == "cm") return "centimeter";
  if (unit == "mm") return "millimeter";
  return "meter";
}

// The object as other programs take it: one list of vertices (the dots the polygons use, in
// dot order, in the axes the user sees, scaled) and the polygons of each colour over it.
struct Mesh {
  std::vector<std::array<float, 3>> vertices;
  std::vector<int> colours;                                  // sorted; one material each
  std::vector<std::vector<std::vector<unsigned>>> polygons;  // per colour, vertex indices
  // Polygons of fewer than 3 vertices, told to the user once the files are written.
  int left_out = 0;
};

// Goes over the global tables three times: the polygons to mark the dots in use and collect
// colours, the dots to number the marked ones, and the polygons again to translate dot numbers
// into vertex indices. It needs LoadObject to have run, and polygon vertex numbers below
// NumOfDots, since they index vertex_of_dot directly.
Mesh MeshOfObject(double factor) {
  Mesh mesh;
  // First -1 for a dot not in use and 0 for one in use, later the dot's vertex index. With five
  // dots and polygons on dots 1, 3 and 4 it ends as -1, 0, -1, 1, 2.
  std::vector<int> vertex_of_dot(static_cast<size_t>(std::max(NumOfDots, 0)), -1);
  for (int i = 0; i < NumOfPolygons; i++) {
    if (Polygon[i].NumOfVertices < 3) {
      mesh.left_out++;
      continue;
    }
    // Colours come from kept polygons alone, so a colour in the list has at least one polygon and
    // no writer makes an empty group.
    if (std::find(mesh.colours.begin(), mesh.colours.end(), Polygon[i].color) == mesh.colours.end())
      mesh.colours.push_back(Polygon[i].color);
    for (int v = 0; v < Polygon[i].NumOfVertices; v++) vertex_of_dot[Polygon[i].vertex[v]] = 0;
  }
  // Sorted before the polygons are grouped, because the position of a colour here is its group
  // number; it also makes the material order independent of the polygon order.
  std::sort(mesh.colours.begin(), mesh.colours.end());
  for (int dot = 0; dot < NumOfDots; dot++) {
    if (vertex_of_dot[dot] < 0) continue;
    // Replaces the mark with the index the vertex is about to get, so this has to come before the
    // push_back.
    vertex_of_dot[dot] = static_cast<int>(mesh.vertices.size());
    const UserPoint p =
        UserFromObject(IntPart(DotObject[dot].ox), IntPart(DotObject[dot].oy), IntPart(DotObject[dot].oz));
    mesh.vertices.push_back({static_cast<float>(p.x * factor), static_cast<float>(p.y * factor),
                             static_cast<float>(p.z * factor)});
  }
  mesh.polygons.resize(mesh.colours.size());
  for (int i = 0; i < NumOfPolygons; i++) {
    // Must be the same test as in the first loop: the dots of a skipped polygon may still hold -1.
    // It isn't counted again here.
    if (Polygon[i].NumOfVertices < 3) continue;
    const size_t c =
        std::find(mesh.colours.begin(), mesh.colours.end(), Polygon[i].color) - mesh.colours.begin();
    std::vector<unsigned> polygon;
    // The order KOB draws is counter-clockwise from outside in these axes: kept as it is.
    for (int v = 0; v < Polygon[i].NumOfVertices; v++)
      polygon.push_back(static_cast<unsigned>(vertex_of_dot[Polygon[i].vertex[v]]));
    mesh.polygons[c].push_back(std::move(polygon));
  }
  return mesh;
}

// The triangles a polygon is written as in a format of triangles only: the fan around its
// first vertex, the triangles the polygon view fills.
std::vector<std::array<unsigned, 3>> Fan(const std::vector<unsigned>& polygon) {
  std::vector<std::array<unsigned, 3>> fan;
  // A polygon of n vertices gives n - 2 triangles in its own winding: 0 1 2 3 4 becomes 0 1 2, 0 2
  // 3 and 0 3 4. Writing k + 1 < size rather than k < size - 1 keeps an empty list from wrapping
  // round.
  for (size_t k = 1; k + 1 < polygon.size(); k++) fan.push_back({polygon[0], polygon[k], polygon[k + 1]});
  return fan;
}

// The one source of material names: references and definitions match because both call this. The
// letters in front also let it serve as an XML id, which may not begin with a digit.
std::string MaterialName(int colour) { return "ramp" + std::to_string(colour); }

// The ramp's brightest shade in sRGB, 0..1, as OBJ, PLY and COLLADA readers take colours.
std::array<double, 3> SrgbOf(int colour) {
  const Rgb8 c = RampColour(colour);
  return {c.r / 255.0, c.g / 255.0, c.b / 255.0};
}

// glTF's colours are linear.
double Linear(double srgb) { return srgb < 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4); }

// A number as text that reads back as the same float, in the C locale's form (no "-0").
std::string Num(double value) {
  // Negative zero compares equal to 0 and is replaced by plain zero. It does turn up:
  // UserFromObject negates ox, so a dot at ox 0 gets x = -0.
  if (value == 0) value = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string XyzText(const std::array<float, 3>& p) { return Num(p[0]) + " " + Num(p[1]) + " " + Num(p[2]); }

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The last component of a path, and the path with another extension.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string WithExtension(const std::string& path, const std::string& extension) {
  // The last dot is the extension's, as FormatFor has accepted the path: "a.b/x.gltf" with ".bin"
  // gives "a.b/x.bin".
  const size_t dot = path.rfind('.');
  return path.substr(0, dot) + extension;
}

// A file name as a relative URI reference: every byte outside the unreserved ones escaped.
std::string UriOf(const std::string& name) {
  std::string uri;
  // Taken as unsigned char so that a byte above 127 prints as two hex digits and fits the buffer:
  // a space becomes %20, a UTF-8 e acute becomes %C3%A9.
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

std::string JsonString(const std::string& s) {
  std::string json = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

// --- OBJ with its MTL: one `v` list, `usemtl` before each colour's faces.
WrittenFiles WriteObj(const Mesh& mesh, const std::string& out) {
  const std::string mtl = WithExtension(out, ".mtl");
  // The library is named without its directory because readers look for it beside the OBJ; the
  // pair can then be moved together.
  std::string obj =
      std::string("# KOB object, written by k10 ") + KOB_VERSION + "\nmtllib " + BaseName(mtl) + "\no kob\n";
  for (const auto& v : mesh.vertices) obj += "v " + XyzText(v) + "\n";
  std::string materials = std::string("# KOB colour ramps, written by k10 ") + KOB_VERSION + "\n";
  for (size_t c = 0; c < mesh.colours.size(); c++) {
    const std::string name = MaterialName(mesh.colours[c]);
    obj += "usemtl " + name + "\n";
    for (const auto& polygon : mesh.polygons[c]) {
      obj += "f";
      // OBJ counts vertices from 1, the mesh from 0.
      for (unsigned v : polygon) obj += " " + std::to_string(v + 1);
      obj += "\n";
    }
    const auto rgb = SrgbOf(mesh.colours[c]);
    // Ambient and specular are black, which leaves the ramp's colour as the diffuse term to decide
    // the look.
    materials += "\nnewmtl " + name + "\nKa 0 0 0\nKd " + Num(rgb[0]) + " " + Num(rgb[1]) + " " +
                 Num(rgb[2]) + "\nKs 0 0 0\nd 1\nillum 1\n";
  }
  return {{out, Bytes(obj)}, {mtl, Bytes(materials)}};
}

// --- PLY: the vertices once, each face with its colour.
WrittenFiles WritePly(const Mesh& mesh, const std::string& out) {
  // The header states the number of faces ahead of the data, so they are counted over all colours
  // first.
  size_t faces = 0;
  for (const auto& list : mesh.polygons) faces += list.size();
  // The properties declared here fix the layout of the lines below: x y z for a vertex; a length,
  // the indices, then red green blue for a face. The length is a uchar, so a face may have at most
  // 255 vertices.
  std::string ply = std::string("ply\nformat ascii 1.0\ncomment KOB object, written by k10 ") + KOB_VERSION +
                    "\nelement vertex " + std::to_string(mesh.vertices.size()) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    std::to_string(faces) +
                    "\nproperty list uchar int vertex_indices\nproperty uchar red\nproperty uchar green\n"
                    "property uchar blue\nend_header\n";
  for (const auto& v : mesh.vertices) ply += XyzText(v) + "\n";
  for (size_t c = 0; c < mesh.colours.size(); c++) {
    // The colour properties are uchar, so the bytes are written directly instead of going through
    // SrgbOf.
    const Rgb8 rgb = RampColour(mesh.colours[c]);
    const std::string colour =
        std::to_string(rgb.r) + " " + std::to_string(rgb.g) + " " + std::to_string(rgb.b);
    for (const auto& polygon : mesh.polygons[c]) {
      ply += std::to_string(polygon.size());
      for (unsigned v : polygon) ply += " " + std::to_string(v);
      ply += " " + colour + "\n";
    }
  }
  return {{out, Bytes(ply)}};
}

// --- COLLADA 1.4.1: one geometry, one shared source, a <polylist> per material.
WrittenFiles WriteCollada(const Mesh& mesh, const std::string& out, const std::string& unit) {
  char now[32];
  const std::time_t t = std::time(nullptr);
  std::tm utc{};
  // The trailing Z in the format means UTC, hence gmtime_r and not local time. The same moment
  // serves as created and modified, so two exports of one object differ here.
  gmtime_r(&t, &utc);
  std::strftime(now, sizeof now, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // The coordinates are not converted to metres; the unit element tells the reader how. With mm, a
  // coordinate of 100 stays 100 and meter="0.001" makes it a tenth of a metre.
  std::string dae = std::string(
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                        "  <asset>\n    <contributor><authoring_tool>k10 ") +
                    KOB_VERSION + "</authoring_tool></contributor>\n    <created>" + now +
                    "</created>\n    <modified>" + now + "</modified>\n    <unit name=\"" +
                    ColladaUnitName(unit) + "\" meter=\"" + Num(unit.empty() ? 1.0 : MetresOf(unit)) +
                    "\"/>\n    <up_axis>Y_UP</up_axis>\n  </asset>\n  <library_effects>\n";
  for (int colour : mesh.colours) {
    const auto rgb = SrgbOf(colour);
    dae += "    <effect id=\"" + MaterialName(colour) +
           "-effect\"><profile_COMMON><technique sid=\"common\"><lambert><diffuse><color sid=\"diffuse\">" +
           Num(rgb[0]) + " " + Num(rgb[1]) + " " + Num(rgb[2]) +
           " 1</color></diffuse></lambert></technique></profile_COMMON></effect>\n";
  }
  dae += "  </library_effects>\n  <library_materials>\n";
  for (int colour : mesh.colours)
    dae += "    <material id=\"" + MaterialName(colour) + "\" name=\"" + MaterialName(colour) +
           "\"><instance_effect url=\"#" + MaterialName(colour) + "-effect\"/></material>\n";
  // The accessor counts vertices while the float array counts numbers: 8 vertices give 8 here and
  // 24 in the array.
  const std::string count = std::to_string(mesh.vertices.size());
  dae +=
      "  </library_materials>\n  <library_geometries>\n    <geometry id=\"kob-mesh\" name=\"kob\">\n"
      "      <mesh>\n        <source id=\"kob-positions\">\n"
      "          <float_array id=\"kob-positions-array\" count=\"" +
      std::to_string(3 * mesh.vertices.size()) + "\">";
  for (size_t v = 0; v < mesh.vertices.size(); v++) dae += (v ? " " : "") + XyzText(mesh.vertices[v]);
  dae +=
      "</float_array>\n          <technique_common>\n            <accessor source=\"#kob-positions-array\" "
      "count=\"" +
      count +
      "\" stride=\"3\">\n              <param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
      "<param name=\"Z\" type=\"float\"/>\n            </accessor>\n          </technique_common>\n"
      "        </source>\n        <vertices id=\"kob-vertices\"><input semantic=\"POSITION\" "
      "source=\"#kob-positions\"/></vertices>\n";
  for (size_t c = 0; c < mesh.colours.size(); c++) {
    // All the polygons of a colour run together in p, and vcount tells where one ends: a triangle
    // 0 1 2 and a quad 2 1 3 4 give "3 4" and "0 1 2 2 1 3 4".
    std::string vcount, p;
    for (const auto& polygon : mesh.polygons[c]) {
      vcount += (vcount.empty() ? "" : " ") + std::to_string(polygon.size());
      for (unsigned v : polygon) p += (p.empty() ? "" : " ") + std::to_string(v);
    }
    dae += "        <polylist material=\"" + MaterialName(mesh.colours[c]) + "\" count=\"" +
           std::to_string(mesh.polygons[c].size()) +
           "\">\n          <input semantic=\"VERTEX\" source=\"#kob-vertices\" offset=\"0\"/>\n          "
           "<vcount>" +
           vcount + "</vcount>\n          <p>" + p + "</p>\n        </polylist>\n";
  }
  dae +=
      "      </mesh>\n    </geometry>\n  </library_geometries>\n  <library_visual_scenes>\n"
      "    <visual_scene id=\"scene\" name=\"scene\">\n      <node id=\"kob\" name=\"kob\">\n"
      "        <instance_geometry url=\"#kob-mesh\">\n          <bind_material><technique_common>\n";
  // A polylist's material is just a symbol; this binding leads it to the material, which leads on
  // to the effect holding the colour.
  for (int colour : mesh.colours)
    dae += "            <instance_material symbol=\"" + MaterialName(colour) + "\" target=\"#" +
           MaterialName(colour) + "\"/>\n";
  dae +=
      "          </technique_common></bind_material>\n        </instance_geometry>\n      </node>\n"
      "    </visual_scene>\n  </library_visual_scenes>\n"
      "  <scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n";
  return {{out, Bytes(dae)}};
}

// --- glTF 2.0 and GLB: one buffer; one POSITION accessor (with its bounds) shared by a
// primitive per colour, each with an index accessor of its own; colours only in the materials,
// linear.
void Append(std::vector<uint8_t>& bytes, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + n);
}
void AppendU32(std::vector<uint8_t>& bytes, uint32_t value) {
  // Shifting gives the little-endian order glTF requires whatever the host's own order is:
  // 0x4E4F534A comes out as 4A 53 4F 4E, the letters JSON.
  const uint8_t le[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  Append(bytes, le, 4);
}
void AppendFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits;
  // Copying the bytes is the well-defined way to see a float's bits; a pointer cast would break
  // the aliasing rules.
  std::memcpy(&bits, &value, 4);
  AppendU32(bytes, bits);
}
// Adds nought to three bytes. The filler is the caller's choice because binary data takes zeros
// and JSON text needs spaces.
void PadTo4(std::vector<uint8_t>& bytes, uint8_t with) {
  while (bytes.size() % 4 != 0) bytes.push_back(with);
}

// Lays the positions at the start of the buffer and one run of indices per colour after them,
// adding a view, an accessor and a primitive to the JSON lists in step. The mesh must have at
// least one vertex, as the bounds start from the first; RunExport turns an empty one away.
WrittenFiles WriteGltf(const Mesh& mesh, const std::string& out, bool binary) {
  std::vector<uint8_t> buffer;
  for (const auto& v : mesh.vertices)
    for (float c : v) AppendFloat(buffer, c);
  std::array<float, 3> low = mesh.vertices.front(), high = mesh.vertices.front();
  for (const auto& v : mesh.vertices)
    for (int a = 0; a < 3; a++) {
      low[a] = std::min(low[a], v[a]);
      high[a] = std::max(high[a], v[a]);
    }
  // With 65535 vertices the highest index is 65534. The value 65535 itself may not be used as a
  // 16-bit index in glTF, so one vertex more needs 32-bit indices.
  const bool short_indices = mesh.vertices.size() <= 65535;
  // The buffer holds nothing but positions at this point, so its size is the length of view 0;
  // this must stay ahead of the index loop.
  std::string views =
      "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" + std::to_string(buffer.size()) + ",\"target\":34962}";
  std::string accessors =
      "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(mesh.vertices.size()) +
      ",\"type\":\"VEC3\",\"min\":[" + Num(low[0]) + "," + Num(low[1]) + "," + Num(low[2]) + "],\"max\":[" +
      Num(high[0]) + "," + Num(high[1]) + "," + Num(high[2]) + "]}";
  std::string primitives, materials;
  for (size_t c = 0; c < mesh.colours.size(); c++) {
    // Always a multiple of 4: the positions take 12 bytes a vertex and the run before was padded.
    const size_t start = buffer.size();
    size_t indices = 0;
    for (const auto& polygon : mesh.polygons[c])
      for (const auto& triangle : Fan(polygon))
        for (unsigned v : triangle) {
          if (short_indices) {
            const uint8_t le[2] = {uint8_t(v), uint8_t(v >> 8)};
            Append(buffer, le, 2);
          } else {
            AppendU32(buffer, v);
          }
          indices++;
        }
    // Measured before padding, so the view covers the indices alone. One triangle of 16-bit
    // indices is 6 bytes long, and 2 bytes of padding put the next run 8 bytes on.
    const size_t length = buffer.size() - start;
    PadTo4(buffer, 0);
    // View and accessor 0 are the positions, so colour c has number c + 1 in both lists, while its
    // material is number c.
    const std::string view = std::to_string(c + 1);
    views += ",{\"buffer\":0,\"byteOffset\":" + std::to_string(start) +
             ",\"byteLength\":" + std::to_string(length) + ",\"target\":34963}";
    accessors += ",{\"bufferView\":" + view + ",\"componentType\":" + (short_indices ? "5123" : "5125") +
                 ",\"count\":" + std::to_string(indices) + ",\"type\":\"SCALAR\"}";
    primitives += std::string(c ? "," : "") + "{\"attributes\":{\"POSITION\":0},\"indices\":" + view +
                  ",\"material\":" + std::to_string(c) + ",\"mode\":4}";
    const auto rgb = SrgbOf(mesh.colours[c]);
    // The metallic factor is written out because glTF takes it as 1 when absent, which would show
    // the ramps as metal.
    materials += std::string(c ? "," : "") + "{\"name\":" + JsonString(MaterialName(mesh.colours[c])) +
                 ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[" + Num(Linear(rgb[0])) + "," +
                 Num(Linear(rgb[1])) + "," + Num(Linear(rgb[2])) +
                 ",1],\"metallicFactor\":0,\"roughnessFactor\":1}}";
  }
  const std::string bin = WithExtension(out, ".bin");
  // A buffer without a uri in a GLB means its binary chunk. For .gltf the name is escaped twice
  // over, first as a URI and then as a JSON string.
  const std::string uri = binary ? "" : ",\"uri\":" + JsonString(UriOf(BaseName(bin)));
  const std::string json =
      std::string("{\"asset\":{\"version\":\"2.0\",\"generator\":") +
      JsonString(std::string("k10 ") + KOB_VERSION) +
      "},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"kob\",\"mesh\":0}],"
      "\"meshes\":[{\"name\":\"kob\",\"primitives\":[" +
      primitives + "]}],\"materials\":[" + materials +
      "],\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) + uri + "}],\"bufferViews\":[" +
      views + "],\"accessors\":[" + accessors + "]}\n";
  if (!binary) return {{out, Bytes(json)}, {bin, buffer}};
  std::vector<uint8_t> chunk = Bytes(json);
  // Chunk lengths must be multiples of 4, and trailing spaces are still valid JSON where zeros are
  // not. The buffer needs no padding here, as its last index run already ended with some if
  // needed.
  PadTo4(chunk, ' ');
  std::vector<uint8_t> glb;
  Append(glb, "glTF", 4);
  AppendU32(glb, 2);
  // The length of the whole file: a 12-byte header, then two chunks with 8 bytes of header each.
  // JSON of 1000 bytes and a buffer of 104 make 1132.
  AppendU32(glb, static_cast<uint32_t>(12 + 8 + chunk.size() + 8 + buffer.size()));
  AppendU32(glb, static_cast<uint32_t>(chunk.size()));
  AppendU32(glb, 0x4E4F534A);  // JSON
  Append(glb, chunk.data(), chunk.size());
  AppendU32(glb, static_cast<uint32_t>(buffer.size()));
  AppendU32(glb, 0x004E4942);  // BIN
  Append(glb, buffer.data(), buffer.size());
  return {{out, glb}};
}

// --- STL through Assimp's writer: one mesh of every polygon's fan over the shared vertices.
WrittenFiles WriteStl(const Mesh& mesh, const std::string& out) {
  // The scene's destructor frees the node, the material, the mesh and their arrays, so they are
  // made with plain new and not freed here; the unique_ptr covers the throws below as well.
  auto scene = std::make_unique<aiScene>();
  scene->mRootNode = new aiNode("kob");
  scene->mNumMaterials = scene->mNumMeshes = 1;
  scene->mMaterials = new aiMaterial* [1] { new aiMaterial };
  auto* m = new aiMesh;
  scene->mMeshes = new aiMesh* [1] { m };
  scene->mRootNode->mNumMeshes = 1;
  scene->mRootNode->mMeshes = new unsigned[1]{0};
  m->mName = aiString("kob");
  m->mNumVertices = static_cast<unsigned>(mesh.vertices.size());
  m->mVertices = new aiVector3D[m->mNumVertices];
  for (size_t v = 0; v < mesh.vertices.size(); v++)
    m->mVertices[v] = aiVector3D(mesh.vertices[v][0], mesh.vertices[v][1], mesh.vertices[v][2]);
  std::vector<std::array<unsigned, 3>> triangles;
  // Colour groups are merged into one list, since this STL output carries no materials.
  for (const auto& list : mesh.polygons)
    for (const auto& polygon : list)
      for (const auto& triangle : Fan(polygon)) triangles.push_back(triangle);
  m->mNumFaces = static_cast<unsigned>(triangles.size());
  m->mFaces = new aiFace[m->mNumFaces];
  for (size_t f = 0; f < triangles.size(); f++) {
    m->mFaces[f].mNumIndices = 3;
    m->mFaces[f].mIndices = new unsigned[3]{triangles[f][0], triangles[f][1], triangles[f][2]};
  }
  m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  // Declared before the exporter so that it is destroyed after it: the exporter's IO handler keeps
  // a pointer to this map.
  WrittenFiles files;
  Assimp::Exporter exporter;
  exporter.SetIOHandler(new MemoryWriteSystem(&files));  // the exporter owns it
  if (exporter.Export(scene.get(), "stlb", out) != AI_SUCCESS) {
    std::string why = exporter.GetErrorString();
    // A K10Error is one sentence on one line, while Assimp's message may contain line breaks.
    std::replace(why.begin(), why.end(), '\n', ' ');
    throw K10Error(out + ": Assimp could not write it: " + why + ".");
  }
  // A successful return doesn't prove that the map has an entry under this very name, which
  // RunExport looks up with files.at(out).
  if (files.count(out) == 0) throw K10Error(out + ": Assimp wrote nothing for it.");
  return files;
}

}  // namespace

// Checks the command line before loading, so a wrong option is reported without reading the
// object. On success it returns the status LoadObject gave; failures found here leave as K10Error.
int RunExport(const std::string& path, const std::string& out, const ExportOptions& options) {
  const Format& format = FormatFor(out);
  // The isfinite test is needed for NaN, which is neither below the lower limit nor above the
  // upper one and would pass both comparisons.
  if (!std::isfinite(options.scale) || options.scale < 1e-6 || options.scale > 1e6)
    throw K10Error("--scale must be from 0.000001 to 1000000.", 2);
  if (!options.unit.empty()) {
    MetresOf(options.unit);
    if (!format.has_unit)
      throw K10Error(std::string(format.name) + " has no unit; give the size with --scale alone.", 2);
  }
  CheckOutput(out, path);
  const int status = LoadObject(path);

  // glTF is in metres; COLLADA says its unit; the others have none.
  double factor = options.scale;
  // With --scale 2 --unit cm a .glb gets the factor 0.02, so 100 units become 2 metres. A .dae
  // keeps the factor 2 and records the centimetre instead.
  if ((format.kind == Kind::Gltf || format.kind == Kind::Glb) && !options.unit.empty())
    factor *= MetresOf(options.unit);
  const Mesh mesh = MeshOfObject(factor);
  // No colours means no polygon was kept, and so no vertices either. The writers count on this
  // having been ruled out.
  if (mesh.colours.empty())
    throw K10Error(path + ": the object has no polygon of 3 or more vertices to export.");

  WrittenFiles files;
  switch (format.kind) {
    case Kind::Obj: files = WriteObj(mesh, out); break;
    case Kind::Ply: files = WritePly(mesh, out); break;
    case Kind::Stl: files = WriteStl(mesh, out); break;
    case Kind::Gltf: files = WriteGltf(mesh, out, false); break;
    case Kind::Glb: files = WriteGltf(mesh, out, true); break;
    case Kind::Collada: files = WriteCollada(mesh, out, options.unit); break;
  }
  // Each file beside the output (an OBJ's .mtl, a glTF's .bin) is checked before any is
  // written, and written before the file that names it.
  std::vector<std::string> names;
  for (const auto& [name, content] : files) {
    CheckOutput(name, path);
    if (name != out) CheckSideFile(name);
    names.push_back(name);
  }
  CheckDistinctFiles(names);
  for (const auto& [name, content] : files) {
    if (name == out) continue;
    struct stat existing {};
    // The user named only the main output, so replacing a file beside it is announced.
    if (stat(name.c_str(), &existing) == 0) std::fprintf(stderr, "k10: replacing %s.\n", name.c_str());
    WriteOutputKeepingOld(name, content);
  }
  // Each writer stores its main file under exactly the name it was given, which is what makes this
  // lookup succeed.
  WriteOutputKeepingOld(out, files.at(out));
  if (mesh.left_out > 0)
    std::fprintf(stderr, "k10: left out %d polygon%s with fewer than 3 vertices.\n", mesh.left_out,
                 mesh.left_out == 1 ? "" : "s");
  return status;
}
