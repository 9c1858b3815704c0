// Placeholder converter: writes empty fonts.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc != 4) return 2;
  FILE* out = std::fopen(argv[3], "w");
  if (!out) return 1;
  std::fprintf(out, "#include \"platform/font.h\"\nconst uint8_t kFont8x8[256][8] = {};\nconst uint8_t kFont8x16[256][16] = {};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
