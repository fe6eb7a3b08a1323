#!/usr/bin/env bash
# Installs what is missing, checks that the sources keep to .clang-format, then builds and
# runs the tests three times: a normal build with
# warnings as errors; a build under AddressSanitizer and UndefinedBehaviorSanitizer that
# stops at the first report; and a build under ThreadSanitizer for every test but the
# widget tests (Qt's widgets are not built for it). Benchmarks are built, not run. After each
# run it says how many tests skipped and why.
#   POLYFORGE_JOBS  parallel jobs for building and testing (default: the processor count)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${POLYFORGE_JOBS:-$(nproc 2>/dev/null || echo 2)}
export POLYFORGE_JOBS=$jobs
export QT_QPA_PLATFORM=offscreen

# report_skips DIR: the skipped tests of the last run in DIR, counted by the reason each gave.
report_skips() {
  local log="$1/Testing/Temporary/LastTest.log" reasons total
  reasons=$(awk '/: Skipped$/ { if ((getline line) > 0) print line }' "$log" | sort | uniq -c)
  if [ -z "$reasons" ]; then
    echo "No test skipped." >&2
    return
  fi
  total=$(awk '{ n += $1 } END { print n }' <<<"$reasons")
  echo "$total tests skipped, by reason:" >&2
  echo "$reasons" >&2
  echo "(The tests labelled testdata need the game's files in ../shared/testdata; ctest -L testdata runs only them.)" >&2
}

# run_tests DIR [ctest options...]
run_tests() {
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  report_skips "$dir"
}

echo "== formatting (.clang-format)" >&2
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -c 'warning:' || true)
if [ "$unformatted" != 0 ]; then
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep 'warning:' | cut -d: -f1 | sort -u >&2
  echo "test.sh: these files differ from .clang-format; run: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
  exit 1
fi

echo "== normal build (warnings as errors)" >&2
scripts/build.sh build/release -DPOLYFORGE_WERROR=ON
run_tests build/release

echo "== sanitizer build (address, undefined)" >&2
scripts/build.sh build/asan -DPOLYFORGE_WERROR=ON -DPOLYFORGE_SANITIZE=ON -DPOLYFORGE_BENCHMARKS=OFF
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run_tests build/asan

echo "== sanitizer build (thread), tests without widgets" >&2
scripts/build.sh build/tsan -DPOLYFORGE_WERROR=ON -DPOLYFORGE_SANITIZE=thread -DPOLYFORGE_BENCHMARKS=OFF
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run_tests build/tsan -LE widget
echo "All tests passed." >&2
