# make run   - install what is missing, build, and start the editor in objects/
# make test  - the same set-up, then every test (window tests under Xvfb included)
# make bench - the benchmarks
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps configure build run test bench install clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd objects && ../$(BUILD)/kob

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/kob_bench

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
