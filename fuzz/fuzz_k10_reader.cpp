// libFuzzer target: the object-file reader on arbitrary bytes.
#include <cstdio>
#include <cstdlib>

#include "fuzz/k10_reader_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string why = k10case::Run(data, size);
  if (!why.empty()) {
    std::fprintf(stderr, "k10 reader: %s\n", why.c_str());
    std::abort();
  }
  return 0;
}
