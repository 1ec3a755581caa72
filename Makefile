# The two commands of the README. Both install what is missing, build, and are
# quick when nothing changed.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build setup clean

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: setup $(BUILD)/build.ninja
	@ninja -C $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/vexa $(ARGS)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

clean:
	rm -rf $(BUILD)
