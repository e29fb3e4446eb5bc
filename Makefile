# SPDX-License-Identifier: GPL-3.0-or-later
# The two everyday commands: `make run` and `make test`. Both install any
# missing Debian packages first, so a fresh machine needs nothing else.

.PHONY: all deps build run test asan-test release package clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug

run: build
	@./build/debug/app/kvirqel

test: build
	@ctest --preset debug

asan-test: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan

release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release

# The Debian package, from the release build: build/release/kvirqel_*.deb
package: release
	@cmake --build --preset release --target package

clean:
	rm -rf build
