#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build with
# warnings as errors, and a build under AddressSanitizer and UndefinedBehaviorSanitizer
# that stops at the first report. Benchmarks are built, not run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

echo "== normal build (warnings as errors)" >&2
scripts/build.sh build/release -DPOLYFORGE_WERROR=ON
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined)" >&2
scripts/build.sh build/asan -DPOLYFORGE_WERROR=ON -DPOLYFORGE_SANITIZE=ON -DPOLYFORGE_BENCHMARKS=OFF
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build/asan --output-on-failure -j "$jobs"
echo "All tests passed." >&2
