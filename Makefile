# make run   - install what is missing, build, and start the editor in $(BUILD)/run/ with the
#              sample objects copied there
# make test  - the same set-up, then every test (window tests under Xvfb included), the whole
#              suite again under AddressSanitizer and UndefinedBehaviorSanitizer, and each
#              fuzz target for FUZZ_SECONDS; make test-gltf - k10's glTF under the Khronos validator
# make fuzz  - the fuzz targets side by side, FUZZ_JOBS processes each, until Ctrl-C (or for
#              FUZZ_SECONDS when given: make fuzz FUZZ_SECONDS=600)
# make bench - the benchmarks; make bench-program - the whole program under Xvfb;
#              make bench-peers - kob beside Blender, Wings 3D and MeshLab under Xvfb;
#              make bench-import - k10 import's error beside MeshLab's on ten closed meshes
# make mutate - each fault of tests/mutations.txt in turn against the fast tests, and the kill rate
# make format - clang-format every source file in place (.clang-format)
# make lint   - the format check and clang-tidy (.clang-tidy) over the sources; make test runs it
# make web   - the editor as a static web page in build-web/ (Debian's emscripten)
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
FUZZ_SECONDS ?= 60
JOBS  ?= $(shell nproc)
# X displays the window tests' private Xvfb servers may take (the first free one each time);
# give parallel runs on one machine ranges of their own.
TEST_DISPLAYS ?= 100-199
FUZZ_JOBS ?= $(shell n=$$(( $$(nproc) / 2 )); echo $$(( n > 0 ? n : 1 )))

# Any sanitizer report ends the test with a failure; leaks count as reports.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: deps configure build run test test-asan build-fuzz test-fuzz fuzz bench bench-program bench-peers bench-import install clean \
        format lint web test-web test-gltf bench-web mutate

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The editor starts in a folder of its own, $(BUILD)/run, so that what it saves stays out of
# the source tree; the samples are copied there once, never over a file already there.
RUN_DIR = $(BUILD)/run

run: build
	@mkdir -p $(RUN_DIR)
	@for f in $$(cat $(BUILD)/sample_objects.txt); do \
	  [ -e $(RUN_DIR)/$$f ] || cp objects/$$f $(RUN_DIR)/$$f; \
	done
	cd $(RUN_DIR) && $(abspath $(BUILD))/kob

# The tests make their scratch folders in $$TMPDIR: a folder of the run's own, which must hold
# no kob-* folder or file of theirs when the run is over.
TEST_TMP = $(abspath $(BUILD))/test-tmp

test: build
	@rm -rf $(TEST_TMP) && mkdir -p $(TEST_TMP)
	cd $(BUILD) && TMPDIR=$(TEST_TMP) KOB_TEST_DISPLAYS=$(TEST_DISPLAYS) ctest --output-on-failure -j $(JOBS)
	@TMPDIR=$(TEST_TMP) $(MAKE) --no-print-directory test-gltf
	@$(MAKE) --no-print-directory lint
	@TMPDIR=$(TEST_TMP) $(MAKE) --no-print-directory test-asan
	@TMPDIR=$(TEST_TMP) $(MAKE) --no-print-directory test-web
	@$(MAKE) --no-print-directory test-fuzz
	@left=$$(cd $(TEST_TMP) && ls -A | grep '^kob-' || true); \
	  if [ -n "$$left" ]; then echo "the tests left in $(TEST_TMP):" $$left; exit 1; fi

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOB_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target kob_tests k10_tests
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

build-fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOB_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_k10_reader fuzz_editor fuzz_k10_import fuzz_k10_file

# Two jobs a target, so that every test run goes through libFuzzer's jobs as make fuzz does.
test-fuzz: build-fuzz
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) 2

fuzz: build-fuzz
	fuzz/run.sh $(FUZZ_BUILD) $(if $(filter file,$(origin FUZZ_SECONDS)),0,$(FUZZ_SECONDS)) $(FUZZ_JOBS)

# Not part of make test: it rebuilds the tests once a fault.
mutate: build
	JOBS=$(JOBS) tests/mutate.sh $(BUILD)

bench: build
	$(BUILD)/kob_bench

bench-program: build
	bench/whole_program.sh $(BUILD)

bench-peers: build
	bench/peers.sh $(BUILD)

bench-import: build
	bench/import_quality.sh $(BUILD)

# Every C++ source and header of the tree that git knows (the generated fonts are not).
SOURCES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(SOURCES)

# The top folders of those sources (app state ... k10 tests fuzz bench tools), as one regex:
# clang-tidy checks every source file in them and reports on their headers too.
empty :=
space := $(empty) $(empty)
LINT_FOLDERS = $(subst $(space),|,$(sort $(foreach f,$(SOURCES),$(firstword $(subst /, ,$(f))))))

lint: configure
	clang-format --dry-run --Werror $(SOURCES)
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet -header-filter='/($(LINT_FOLDERS))/' '$(CURDIR)/($(LINT_FOLDERS))/'

# The page needs the fonts the native build converts.
web: build
	JOBS=$(JOBS) web/build.sh $(WEB_BUILD) $(BUILD)

# k10's glTF and GLB files under the Khronos glTF validator (its version pinned in
# tests/k10/gltf/package-lock.json): no error, no warning.
test-gltf: build
	cd tests/k10/gltf && npm ci --no-audit --no-fund --loglevel=error
	cd tests/k10/gltf && K10=$(abspath $(BUILD))/k10 OBJECTS=$(CURDIR)/objects node --test gltf.test.mjs

# The page in headless Chromium, against the headless machine's pictures (kob_replay).
test-web: web
	@cmake --build $(BUILD) -j $(JOBS) --target kob_replay
	cd web/test && npm ci --no-audit --no-fund --loglevel=error
	cd web/test && KOB_WEB_DIR=$(abspath $(WEB_BUILD)) KOB_REPLAY=$(abspath $(BUILD))/kob_replay node --test web.test.mjs

# The page's figures beside their targets: its size, time to its first frame, and its CPU
# (spinning and still) above an empty animation-frame page, beside desktop kob + Xvfb.
# The desktop run takes the first free X display of BENCH_DISPLAYS (default 300-399).
bench-web: web
	cd web/test && npm ci --no-audit --no-fund --loglevel=error
	cd web/test && KOB_WEB_DIR=$(abspath $(WEB_BUILD)) KOB_NATIVE=$(abspath $(BUILD))/kob node measure.mjs

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
