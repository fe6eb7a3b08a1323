#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build/fuzz, writes the seed corpus, replays the seeds and the kept regressions, then
# fuzzes new inputs for a while. Any crash, leak, timeout or sanitizer report fails; the
# input that caused it is copied into fuzz/regressions/ (commit it with the fix).
#   FUZZ_SECONDS  seconds of new inputs (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc 2>/dev/null || echo 2)

if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 &&
   ! clang++ -fsanitize=fuzzer -x c++ - -o /dev/null <<<'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' 2>/dev/null; then
  echo "fuzz.sh: clang with libFuzzer is missing (Debian: clang libclang-rt-14-dev)" >&2
  exit 1
fi

echo "== fuzz build (clang, libFuzzer, address, undefined)" >&2
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOLYFORGE_FUZZ=ON -DPOLYFORGE_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs" --target make_corpus fuzz_package

corpus=fuzz/corpus/package
rm -rf "$corpus"
"$build/fuzz/make_corpus" "$corpus"

artifacts="$build/artifacts"
rm -rf "$artifacts"
mkdir -p "$artifacts" fuzz/regressions

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

keep_findings() {
  local found=0
  for f in "$artifacts"/*; do
    [ -e "$f" ] || continue
    found=1
    cp "$f" fuzz/regressions/
    echo "fuzz.sh: finding kept as fuzz/regressions/$(basename "$f")" >&2
  done
  return $found
}

run() {
  if ! "$build/fuzz/fuzz_package" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$artifacts/" "$@"; then
    keep_findings || true
    echo "fuzz.sh: fuzz_package failed" >&2
    exit 1
  fi
}

echo "== replaying seeds and regressions" >&2
run -runs=0 "$corpus" fuzz/regressions

echo "== fuzzing new inputs for ${seconds} s" >&2
run -max_total_time="$seconds" -print_final_stats=1 "$corpus" fuzz/regressions
keep_findings || { echo "fuzz.sh: findings above" >&2; exit 1; }
echo "Fuzzing found nothing." >&2
