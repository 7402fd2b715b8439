# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test check-hardening check-windows windows-package package clean format check-format tidy

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUELLIX_WERROR=$(WERROR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR)

run: build
	scripts/run-demo $(BUILD_DIR)

test: build
	scripts/run-tests $(BUILD_DIR)

# Sanitizer builds (AddressSanitizer + UBSan, ThreadSanitizer) with their tests,
# and every fuzzer for a short run; see scripts/check-hardening.
check-hardening:
	scripts/install-deps --hardening
	scripts/check-hardening

# The Windows build of the core, quellix-cli and the sample site with their
# tests under wine; see scripts/check-windows.
check-windows:
	scripts/check-windows

# quellix-cli for Windows as a zip, then tested in a new wine prefix.
windows-package:
	scripts/windows-package
	tests/package/windows-package-test.sh build-windows

package: build
	cd $(BUILD_DIR) && cpack -G DEB

format:
	find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# Fails when a file differs from .clang-format (what `make format` would change).
check-format:
	scripts/check-format

# clang-tidy with the checks of .clang-tidy over every source of the build;
# fails on any finding. `make tidy BASE=REV`: only what changed since REV.
tidy: configure
	scripts/tidy $(BUILD_DIR) $(if $(BASE),--changed $(BASE))

clean:
	rm -rf $(BUILD_DIR)
