# SPDX-License-Identifier: GPL-3.0-or-later
# The two everyday commands: `make run` and `make test`. Both install any
# missing Debian packages first, so a fresh machine needs nothing else.

.PHONY: all deps build run test asan-test release package bench windows-deps windows-qt windows windows-test clean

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

# The benchmark on the release build: one table of ratios to baselines run in
# the same run, also written to build/bench/results.md. `make bench
# BENCH_QUICK=1` is a short smoke run (fewer runs, no 100,000-record folder).
bench: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target kvir_bench_tools
	@./bench/run-bench.sh build/release $(if $(BENCH_QUICK),--quick)

# The Windows tool chain (MinGW-w64, Wine, NSIS) and Qt, libxlsxwriter,
# libsodium, OpenSSL and libpq cross-built for it. `make test` never needs
# these. The first windows-qt builds qtbase (minutes, on every core) and the
# libraries (about two minutes together); later ones find them in the cache
# and return at once.
# `./scripts/build-windows-qt.sh` prints the Qt folder, for KVIR_WINDOWS_QT.
windows-deps:
	@./scripts/install-deps.sh windows

windows-qt: windows-deps
	@./scripts/build-windows-qt.sh >/dev/null
	@./scripts/build-windows-xlsxwriter.sh >/dev/null
	@./scripts/build-windows-sodium.sh >/dev/null
	@./scripts/build-windows-openssl.sh >/dev/null
	@./scripts/build-windows-libpq.sh >/dev/null

# The programs as .exe files, the installer and the portable zip:
# build/windows/kvirqel-<version>-win64.exe and .zip.
windows: windows-qt
	@KVIR_WINDOWS_QT="$$(./scripts/build-windows-qt.sh --print-path)" cmake --preset windows >/dev/null
	@cmake --build --preset windows
	@cd build/windows && cpack

# Every suite that runs under Wine, the installer's silent install among them.
windows-test: windows
	@ctest --preset windows

clean:
	rm -rf build
