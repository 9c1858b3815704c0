#include "bench/bench_setup.h"

#include "fuzz/editor_case.h"

BenchMachine::BenchMachine() {
  InstallBackend(&backend_);
  editorcase::StartWithoutIntro();
}

BenchMachine::~BenchMachine() { InstallBackend(nullptr); }
