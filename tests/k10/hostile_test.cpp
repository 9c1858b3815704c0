// k10 on hostile files, through the real program: readers that spin, blow up or crash are
// stopped with one sentence; no file outside the input's folder is read; no output is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/sanitizer.h"
#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The cube as glTF: its .gltf text, naming "cube.bin", and that buffer, in folder.
std::string CubeGltf(const std::string& folder) {
  const RunResult r = RunK10({"export", SampleObject("cube.k10"), "-o", folder + "/cube.gltf"});
  EXPECT_EQ(r.status, 0) << r.err;
  return Slurp(folder + "/cube.gltf");
}

// Readers that spin, claim too much, recurse without end, or reach for files they must
// not: each ends with one sentence and writes nothing, and no file outside is ever read.
TEST(K10Hostile, ReadersAreStoppedAndKeptInTheInputsFolder) {
  ScratchDir dir("k10-hostile");
  const std::string outside = dir.path() + "/outside", in = dir.path() + "/in";
  fs::create_directories(outside);
  fs::create_directories(in + "/sub");
  const std::string gltf = CubeGltf(outside);  // the buffer, outside/cube.bin, is outside
  fs::copy_file(outside + "/cube.bin", in + "/sub/cube.bin");
  WriteText(outside + "/red.mtl", "newmtl red\nKd 1 0 0\n# SECRET-OUTSIDE\n");
  fs::copy_file(outside + "/red.mtl", in + "/red.mtl");
  ASSERT_EQ(mkfifo((in + "/fifo.bin").c_str(), 0600), 0);
  fs::create_symlink(outside + "/cube.bin", in + "/link.bin");
  const std::string red_triangle = "v 0 0 0\nv 10 0 0\nv 0 10 0\nusemtl red\nf 1 2 3\n";
  std::string deep =
      "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
      "version=\"1.4.1\"><library_visual_scenes><visual_scene id=\"s\">";
  for (int i = 0; i < 100000; i++) deep += "<node>";
  for (int i = 0; i < 100000; i++) deep += "</node>";
  deep +=
      "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>";

  struct Case {
    const char* name;
    const char* file;
    std::string content;
    int status;
    const char* says;  // in the one line on standard error, or on standard output when status 0
  } cases[] = {
      {"a PLY header that spins for ever", "spin.ply", "ply\nformat ascii 1.0\nelement vertex 1\n", 2,
       "The reader gave up on this file: it took longer than 1 s."},
      {"a PLY of 999,999,999 vertices", "huge.ply",
       "ply\nformat ascii 1.0\nelement vertex 999999999\nproperty float x\nend_header\n", 2,
       // Under AddressSanitizer the address space cannot be limited: the sanitizer ends the
       // reader, or the clock does.
       kAddressSanitizer ? "The reader gave up on this file: it "
                         : "The reader gave up on this file: it needed more than 2048 MiB of memory."},
      {"COLLADA nodes nested 100,000 deep", "deep.dae", deep, 2,
       "The reader gave up on this file: it crashed"},
      {"a glTF buffer beside it, as a control", "near.gltf",
       Replaced(gltf, "\"cube.bin\"", "\"sub/cube.bin\""), 0, "Wrote"},
      {"a glTF buffer up and out", "up.gltf", Replaced(gltf, "\"cube.bin\"", "\"../outside/cube.bin\""), 2,
       "could not open"},
      {"a glTF buffer far up and out", "passwd.gltf",
       Replaced(gltf, "\"cube.bin\"", "\"../../../../etc/passwd\""), 2, "could not open"},
      {"a glTF buffer through a link that leads out", "link.gltf",
       Replaced(gltf, "\"cube.bin\"", "\"link.bin\""), 2, "could not open"},
      {"a glTF buffer that is a FIFO", "fifo.gltf", Replaced(gltf, "\"cube.bin\"", "\"fifo.bin\""), 2,
       "could not open"},
      // Red is ramp 2; a material whose file is not read takes Assimp's own grey, ramp 11.
      {"an OBJ's materials beside it, as a control", "near.obj", "mtllib red.mtl\n" + red_triangle, 0,
       "colour ramps 2."},
      {"an OBJ's materials outside", "far.obj", "mtllib ../outside/red.mtl\n" + red_triangle, 0,
       "colour ramps 11."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(in + "/" + c.file, c.content);
    const std::string out = dir.path() + "/out.k10";
    const RunResult r = RunK10({"import", in + "/" + c.file, "-o", out, "--time-limit", "1"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.err.find("SECRET"), std::string::npos);
    EXPECT_EQ(r.err.find("root:"), std::string::npos);
    if (c.status != 0) {
      EXPECT_EQ(Lines(r.err), 1) << r.err;
      EXPECT_FALSE(FileExists(out));
    }
    std::remove(out.c_str());
  }
  // More than 1 GiB (a sparse file, made at once) is not read at all.
  const std::string big = in + "/big.obj";
  WriteText(big, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  ASSERT_EQ(truncate(big.c_str(), (off_t{1} << 30) + 1), 0);
  const RunResult r = RunK10({"import", big, "-o", dir.path() + "/out.k10"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "k10: " + big + ": cannot read it: it needs more than 1 GiB of files.\n");
}

// Meshes k10's own code once broke on: too small or flat for the simplifier, a coordinate
// that is not a number, inputs that are no file.
TEST(K10Hostile, MeshesTooSmallFlatOrNotFiniteAreTakenOrRefusedInOneSentence) {
  ScratchDir dir("k10-small");
  const std::string d = dir.path() + "/";
  WriteText(d + "line.obj", "v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n");
  // A tetrahedron, and a fifth vertex not a number on a face of its own.
  WriteText(d + "nan.obj",
            "v 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 10\nv nan 0 0\n"
            "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\nf 1 5 2\n");
  // Coordinates past the range of a float, or infinite: every face goes, and is counted.
  WriteText(d + "huge.obj", "v 1e308 0 0\nv -1e308 0 0\nv 0 1e308 0\nv 0 0 1e308\nf 1 3 2\nf 1 2 4\n");
  WriteText(d + "inf.obj", "v inf 0 0\nv 0 -inf 0\nv 0 0 1e400\nv 0 0 0\nf 1 2 3\nf 1 2 4\n");
  // A glTF triangle whose last index is past the 4 vertices (Assimp drops it with a warning).
  std::string buffer(72, '\0');
  const float points[12] = {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10};
  const uint16_t indices[12] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 60000};
  std::memcpy(buffer.data(), points, sizeof points);
  std::memcpy(buffer.data() + 48, indices, sizeof indices);
  WriteText(d + "past.bin", buffer);
  WriteText(
      d + "past.gltf",
      R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
      R"("buffers":[{"uri":"past.bin","byteLength":72}],"bufferViews":[{"buffer":0,"byteLength":48},)"
      R"({"buffer":0,"byteOffset":48,"byteLength":24}],"accessors":[{"bufferView":0,"componentType":5126,)"
      R"("count":4,"type":"VEC3","min":[0,0,0],"max":[10,10,10]},)"
      R"({"bufferView":1,"componentType":5123,"count":12,"type":"SCALAR"}]})");
  WriteText(d + "one.obj", "v 0 0 0\nv 10 0 0\nv 0 10 0\nf 1 2 3\n");
  ASSERT_EQ(mkfifo((d + "fifo.obj").c_str(), 0600), 0);
  fs::create_directory(d + "folder.obj");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {"three vertices in a line", {d + "line.obj"}, 1, "cannot be simplified"},
      {"a vertex that is not a number",
       {d + "nan.obj"},
       0,
       "Left out 1 vertex that is not a finite number, and the 1 face on it."},
      {"coordinates past a float's range",
       {d + "huge.obj"},
       1,
       "vertices that are not finite numbers, and the 2 faces on them."},
      {"infinite coordinates",
       {d + "inf.obj"},
       1,
       "vertices that are not finite numbers, and the 2 faces on them."},
      {"a glTF index past the vertices",
       {d + "past.gltf"},
       2,
       "a face names a vertex the file does not have."},
      {"one triangle: each count in the singular",
       {d + "one.obj"},
       0,
       "Read " + d + "one.obj: 3 dots, 1 triangle (polygons fanned out).\n"},
      {"one triangle, joined", {d + "one.obj"}, 0, "Joined 1 triangle into 1 convex polygon.\n"},
      {"one triangle, written", {d + "one.obj"}, 0, "3 dots, 1 triangle -> 1 polygon;"},
      {"a FIFO", {d + "fifo.obj"}, 2, "regular files only"},
      {"a folder", {d + "folder.obj"}, 2, "regular files only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"import"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", d + "out.k10"});
    const RunResult r = RunK10(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
  // The four finite dots stay apart: none was merged with the one not a number.
  const RunResult info = RunK10({"import", d + "nan.obj", "-o", d + "nan.k10"});
  EXPECT_NE(info.out.find("Wrote " + d + "nan.k10: 4 dots, 4 polygons"), std::string::npos) << info.out;
}

// The samples exported and brought back at the smallest sizes, where most dots meet: the
// simplifier is never asked for more than the mesh has.
TEST(K10Hostile, SamplesComeBackAtTheSmallestSizes) {
  ScratchDir dir("k10-tiny");
  for (const char* sample : {"cube.k10", "house.k10", "kob.k10"}) {
    const std::string obj = dir.path() + "/" + sample + ".obj";
    ASSERT_EQ(RunK10({"export", SampleObject(sample), "-o", obj}).status, 0);
    for (const char* size : {"1", "2"}) {
      SCOPED_TRACE(std::string(sample) + " at size " + size);
      const RunResult r = RunK10({"import", obj, "-o", dir.path() + "/back.k10", "--size", size});
      EXPECT_LE(r.status, 1) << r.err;  // brought in, or refused in a sentence: never a signal
      EXPECT_LE(Lines(r.err), 1) << r.err;
    }
  }
}

// Outputs that are no regular file, or the input itself, are refused before anything is
// written; a write that fails keeps the file that was there.
TEST(K10Hostile, OutputsAreRegularFilesAndNeverLost) {
  ScratchDir dir("k10-outputs");
  const std::string d = dir.path() + "/";
  // The ship, so that every file written is larger than the full disk takes.
  const std::string cube = d + "ship.k10", obj = d + "ship.obj";
  fs::copy_file(SampleObject("ship.k10"), cube);
  ASSERT_EQ(RunK10({"export", cube, "-o", obj}).status, 0);
  for (const char* ext : {".png", ".obj"}) {
    ASSERT_EQ(mkfifo((d + "fifo" + ext).c_str(), 0600), 0);
    fs::create_directory(d + "folder" + ext);
    fs::create_symlink("/dev/null", d + "device" + ext);
  }
  struct Command {
    const char* name;
    std::vector<std::string> args;  // the output follows
  } commands[] = {
      {"render", {"render", cube, "-o"}},
      {"turntable", {"turntable", cube, "--frames", "2", "-o"}},
      {"export", {"export", cube, "-o"}},
      {"import", {"import", obj, "-o"}},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    const std::string ext = command.name == std::string("export") ? ".obj" : ".png";
    for (const std::string& out : {d + "device" + ext, d + "fifo" + ext, d + "folder" + ext}) {
      std::vector<std::string> args = command.args;
      args.push_back(out);
      const RunResult r = RunK10(args);
      EXPECT_EQ(r.status, 1) << out;
      EXPECT_NE(r.err.find("k10 writes regular files only"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(d + "fifo" + ext));

    // The input as the output, by its own name and through a link.
    const std::string input = command.name == std::string("import") ? obj : cube;
    const std::string input_bytes = Slurp(input);
    fs::create_symlink(input, d + "link" + ext);
    for (const std::string& out : {input, d + "link" + ext}) {
      std::vector<std::string> args = command.args;
      args.push_back(out);
      const RunResult r = RunK10(args);
      EXPECT_EQ(r.status, 1) << out;
      // export takes the input's name as an unknown extension before it looks further
      if (out != input || command.name != std::string("export")) {
        EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
      }
    }
    fs::remove(d + "link" + ext);
    EXPECT_EQ(Slurp(input), input_bytes);

    // A full disk: the file already there is kept as it was.
    const std::string existing = d + "existing" + ext;
    WriteText(existing, "what was there before");
    std::vector<std::string> args = command.args;
    args.push_back(existing);
    const RunResult r = ::Run(K10_BINARY, args, "", 300);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("what was there is kept"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(existing), "what was there before");
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().find(".kobsave-"), std::string::npos) << entry.path();
  }
}

// The files beside an OBJ or a glTF are written as safely, and replacing one is said.
TEST(K10Hostile, SidecarsReplacedAreSaidInOneLine) {
  ScratchDir dir("k10-sidecars");
  for (const char* ext : {".obj", ".gltf"}) {
    SCOPED_TRACE(ext);
    const std::string out = dir.path() + "/cube" + ext;
    const std::string sidecar = dir.path() + (ext == std::string(".obj") ? "/cube.mtl" : "/cube.bin");
    const RunResult first = RunK10({"export", SampleObject("cube.k10"), "-o", out});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    const std::string written = Slurp(sidecar);
    WriteText(sidecar, "the user's own file");
    const RunResult second = RunK10({"export", SampleObject("cube.k10"), "-o", out});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "k10: replacing " + sidecar + ".\n");
    EXPECT_EQ(Slurp(sidecar), written);
    // A sidecar that is not a regular file stops the export before anything is written.
    fs::remove(sidecar);
    fs::remove(out);
    fs::create_directory(sidecar);
    const RunResult refused = RunK10({"export", SampleObject("cube.k10"), "-o", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("k10 writes regular files only"), std::string::npos) << refused.err;
    EXPECT_FALSE(FileExists(out));
  }
}

// The names a file gives for its other files lead to the same files whether the input is
// named bare, with "./" or in full: never out of its folder, and a refused material library
// is said.
TEST(K10Hostile, OtherFilesAreReadAlikeHoweverTheInputIsNamed) {
  ScratchDir dir("k10-spelling");
  const std::string in = dir.path() + "/in", outside = dir.path() + "/outside";
  fs::create_directories(in);
  fs::create_directories(outside);
  const std::string gltf = CubeGltf(outside);
  // A file of the name the reader would take in the input's own folder, were it to drop the path.
  fs::copy_file(outside + "/cube.bin", in + "/other.bin");
  WriteText(in + "/red.mtl", "newmtl red\nKd 1 0 0\n");
  WriteText(outside + "/red.mtl", "newmtl red\nKd 0 0 1\n");
  const std::string tetrahedron =
      "v 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 10\nusemtl red\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
  const std::string refused = "Left out the files it names outside its folder";
  struct Case {
    const char* file;
    std::string content;
    int status;
    const char* says;  // on standard output when status 0, else on standard error
    bool refusal_said;
  } cases[] = {
      {"near.obj", "mtllib red.mtl\n" + tetrahedron, 0, "colour ramps 2.", false},
      {"up.obj", "mtllib ../outside/red.mtl\n" + tetrahedron, 0, "colour ramps 11.", true},
      {"up.gltf", Replaced(gltf, "\"cube.bin\"", "\"../../somewhere/else/other.bin\""), 2, "could not open",
       false},
      {"absolute.gltf", Replaced(gltf, "\"cube.bin\"", "\"/somewhere/else/other.bin\""), 2, "could not open",
       false},
      {"scheme.gltf", Replaced(gltf, "\"cube.bin\"", "\"file:///somewhere/other.bin\""), 2, "could not open",
       false},
      {"escaped.gltf", Replaced(gltf, "\"cube.bin\"", "\"%2e%2e/somewhere/other.bin\""), 2, "could not open",
       false},
      {"backslash.gltf", Replaced(gltf, "\"cube.bin\"", "\"..\\\\somewhere\\\\other.bin\""), 2,
       "could not open", false},
  };
  for (const Case& c : cases) {
    WriteText(in + "/" + c.file, c.content);
    for (const std::string& name : {std::string(c.file), "./" + std::string(c.file), in + "/" + c.file}) {
      SCOPED_TRACE(name);
      const RunResult r = RunK10({"import", name, "-o", dir.path() + "/out.k10"}, in);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
      EXPECT_EQ(r.out.find(refused) != std::string::npos, c.refusal_said) << r.out;
      std::remove((dir.path() + "/out.k10").c_str());
    }
  }
}

// An import never writes over a file its input needs, by any name that leads to it: the
// input's glTF buffer or OBJ materials stay as they were.
TEST(K10Hostile, ImportRefusesToWriteOverAFileItsInputReads) {
  ScratchDir dir("k10-own-sidecar");
  const std::string d = dir.path() + "/";
  CubeGltf(dir.path());
  fs::create_directory(d + "sub");
  WriteText(d + "t.obj",
            "mtllib sub/green.mtl\nv 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 10\nusemtl green\n"
            "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
  WriteText(d + "sub/green.mtl", "newmtl green\nKd 0 1 0\n");
  fs::create_symlink(d + "cube.bin", d + "link.bin");
  fs::create_hard_link(d + "sub/green.mtl", d + "hard.mtl");
  struct Case {
    std::string input, output, needed;
  } cases[] = {
      {d + "cube.gltf", d + "cube.bin", d + "cube.bin"},
      {d + "cube.gltf", d + "link.bin", d + "cube.bin"},
      {d + "t.obj", d + "sub/green.mtl", d + "sub/green.mtl"},
      {d + "t.obj", d + "sub/../sub/green.mtl", d + "sub/green.mtl"},
      {d + "t.obj", d + "hard.mtl", d + "sub/green.mtl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string before = Slurp(c.needed);
    const RunResult r = RunK10({"import", c.input, "-o", c.output});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "k10: " + c.output + ": is a file the input needs; write the output to another file.\n");
    EXPECT_EQ(Slurp(c.needed), before);
  }
  EXPECT_EQ(RunK10({"import", d + "cube.gltf", "-o", d + "again.k10"}).status, 0);
}

// An export never writes a side file through a symbolic link, and a side file or an output
// it replaces, whose bytes differ, is kept first as a replaced copy in the state folder.
TEST(K10Hostile, ReplacedOutputsAreKeptAndSideFilesNeverFollowALink) {
  ScratchDir dir("k10-kept");
  const std::string d = dir.path() + "/", state = d + "state";
  const char* const old_state = std::getenv("XDG_STATE_HOME");
  const std::string saved_state = old_state ? old_state : "";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  const auto copies = [&] {
    std::vector<std::string> names;
    if (fs::exists(state + "/kob"))
      for (const auto& entry : fs::directory_iterator(state + "/kob")) names.push_back(Slurp(entry.path()));
    std::sort(names.begin(), names.end());
    return names;
  };
  struct Case {
    const char* output;  // the user's own bytes are in here, or in side when given
    const char* side;
    std::vector<std::string> command;
  } cases[] = {
      {"ship.obj", "ship.mtl", {"export", SampleObject("ship.k10"), "-o"}},
      {"ship.gltf", "ship.bin", {"export", SampleObject("ship.k10"), "-o"}},
      {"ship.ply", nullptr, {"export", SampleObject("ship.k10"), "-o"}},
      {"cube.k10", nullptr, {"import", d + "ship.obj", "-o"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string mine = d + (c.side ? c.side : c.output);
    std::vector<std::string> args = c.command;
    args.push_back(d + c.output);
    WriteText(mine, "the user's own notes\n");
    const std::vector<std::string> before = copies();
    const RunResult r = RunK10(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("The old " + mine + " was kept in " + state + "/kob/replaced-"), std::string::npos)
        << r.out;
    std::vector<std::string> after = copies();
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_NE(std::find(after.begin(), after.end(), "the user's own notes\n"), after.end());
    // The same bytes again are no loss: no copy.
    EXPECT_EQ(RunK10(args).out.find("was kept in"), std::string::npos);
    EXPECT_EQ(copies().size(), after.size());
  }
  // A side file that is a link, to a file outside the output's folder or to none.
  fs::create_directory(d + "out");
  WriteText(d + "victim.txt", "precious");
  fs::create_symlink("../victim.txt", d + "out/ship.bin");
  fs::create_symlink("../nothing.txt", d + "out/ship.mtl");
  for (const char* out : {"out/ship.gltf", "out/ship.obj"}) {
    SCOPED_TRACE(out);
    const RunResult r = RunK10({"export", SampleObject("ship.k10"), "-o", d + out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find(": is a symbolic link; k10 writes a file beside the output only as a file of its own."),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(FileExists(d + out));
  }
  EXPECT_EQ(Slurp(d + "victim.txt"), "precious");
  EXPECT_FALSE(fs::exists(d + "nothing.txt"));
  // An output and its side file that are one file, by a hard link or a link from the output.
  struct Same {
    const char* output;
    const char* side;
    bool hard;
  } same[] = {{"s.gltf", "s.bin", true}, {"x.obj", "x.mtl", true}, {"t.gltf", "t.bin", false}};
  for (const Same& c : same) {
    SCOPED_TRACE(c.output);
    WriteText(d + c.side, "the user's own notes\n");
    if (c.hard) fs::create_hard_link(d + c.side, d + c.output);
    else fs::create_symlink(c.side, d + c.output);
    const RunResult r = RunK10({"export", SampleObject("ship.k10"), "-o", d + c.output});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is the same file as"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(d + c.side), "the user's own notes\n");
  }
  if (old_state) setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
  else unsetenv("XDG_STATE_HOME");
}

// Each file gets the same status from every command: 2 when it cannot be opened or read,
// 1 when it is outside the data model (polygons on missing dots, colours outside 1-15).
TEST(K10Hostile, EveryCommandGivesAFileTheSameStatus) {
  ScratchDir dir("k10-statuses");
  const std::string d = dir.path() + "/";
  // A triangle on three dots, of colour c.
  auto triangle = [&](const std::string& name, int colour) {
    WriteValues(d + name, {3, 0, 0, 0, 50, 0, 0, 0, 50, 0, 1, 3, 0, 1, 2, colour});
  };
  triangle("plain.k10", 5);
  triangle("zero.k10", 0);
  triangle("sixteen.k10", 16);
  triangle("minus.k10", -1);
  WriteValues(d + "left-out.k10", {3, 0, 0, 0, 50, 0, 0, 0, 50, 0, 2, 3, 0, 1, 2, 5, 3, 0, 1, 7, 5});
  WriteValues(d + "broken.k10", {3, 0, 0});
  struct Case {
    const char* file;
    int status;
    bool drawn;  // loaded as the editor loads it, so pictures and meshes are written
  } cases[] = {
      {"plain.k10", 0, true},    {"zero.k10", 1, true},    {"sixteen.k10", 1, true},  {"minus.k10", 1, true},
      {"left-out.k10", 1, true}, {"broken.k10", 1, false}, {"missing.k10", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string in = d + c.file;
    EXPECT_EQ(RunK10({"info", in}).status, c.status);
    EXPECT_EQ(RunK10({"info", "--json", in}).status, c.status);
    for (const char* ext : {".png", ".gif", ".obj", ".glb"}) {
      const std::string out = d + "out" + ext;
      const std::string command = ext == std::string(".png")   ? "render"
                                  : ext == std::string(".gif") ? "turntable"
                                                               : "export";
      std::vector<std::string> args = {command, in, "-o", out};
      if (command == "turntable") args.insert(args.end(), {"--frames", "2"});
      const RunResult r = RunK10(args);
      EXPECT_EQ(r.status, c.status) << command << ": " << r.err;
      EXPECT_EQ(FileExists(out), c.drawn) << command;
      std::remove(out.c_str());
    }
  }
  const RunResult sixteen = RunK10({"info", d + "sixteen.k10"});
  EXPECT_NE(sixteen.out.find("outside 1-15; the editor draws a colour as its value modulo 16"),
            std::string::npos)
      << sixteen.out;
  // Colour 16 is drawn as colour 0 is, by the editor and by render.
  ASSERT_EQ(RunK10({"render", d + "zero.k10", "-o", d + "zero.png"}).status, 1);
  ASSERT_EQ(RunK10({"render", d + "sixteen.k10", "-o", d + "sixteen.png"}).status, 1);
  EXPECT_EQ(Slurp(d + "zero.png"), Slurp(d + "sixteen.png"));
}

// Well-formed UTF-8, as the C library's own decoder sees it.
bool IsUtf8(const std::string& text) {
  std::mbstate_t state{};
  for (size_t i = 0; i < text.size();) {
    const size_t n = std::mbrtowc(nullptr, text.data() + i, text.size() - i, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return false;
    i += n == 0 ? 1 : n;
  }
  return true;
}

TEST(K10Hostile, JsonIsValidUtf8WhateverTheFileNames) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  ScratchDir dir("k10-json");
  const std::string latin = dir.path() + "/caf\xe9.k10", broken = dir.path() + "/half\xc3.k10",
                    good = dir.path() + "/caf\xc3\xa9.k10";
  fs::copy_file(SampleObject("cube.k10"), latin);
  fs::copy_file(SampleObject("cube.k10"), good);
  const RunResult r = RunK10({"info", "--json", latin, broken, good});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(IsUtf8(r.out)) << r.out;
  EXPECT_NE(r.out.find("caf\\u00e9.k10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("half\\u00c3.k10"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("caf\xc3\xa9.k10"), std::string::npos) << r.out;  // kept as it is
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace

namespace {

// A thumbnailer's limits on render and turntable: past them, one sentence, status 2, and the
// file that was there is kept.
TEST(K10Hostile, RenderAndTurntableGiveUpAtTheirLimits) {
  ScratchDir dir("k10-limits");
  const std::string gif = dir.path() + "/spin.gif", png = dir.path() + "/icon.png";
  WriteText(gif, "what was there before");
  const RunResult slow = RunK10({"turntable", SampleObject("kob.k10"), "-o", gif, "--frames", "3600",
                                 "--scale", "16", "--time-limit", "1"});
  EXPECT_EQ(slow.status, 2);
  EXPECT_EQ(slow.err, "k10: Gave up on this file: it took longer than 1 s.\n");
  EXPECT_EQ(Slurp(gif), "what was there before");
  const RunResult thumbnail = RunK10({"render", SampleObject("kob.k10"), "-o", png, "--size", "128",
                                      "--angles", "30,50,0", "--time-limit", "10", "--memory-limit", "2048"});
  EXPECT_EQ(thumbnail.status, 0) << thumbnail.err;
  EXPECT_TRUE(FileExists(png));
  EXPECT_EQ(RunK10({"render", SampleObject("kob.k10"), "-o", png, "--time-limit", "0x"}).status, 2);
  EXPECT_EQ(RunK10({"render", SampleObject("kob.k10"), "-o", png, "--memory-limit", "1"}).status, 2);
}

}  // namespace
