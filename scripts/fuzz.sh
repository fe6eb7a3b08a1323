#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build/fuzz, writes their seed corpora, replays the seeds and the kept regressions, then
# fuzzes new inputs for a while. Any crash, leak, timeout or sanitizer report fails; the
# input that caused it is copied into fuzz/regressions/<target>/ (commit it with the fix).
#   FUZZ_SECONDS  seconds of new inputs for the package reader (default 60); the prefab,
#                 language file and mesh file readers get a third of it each
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
seconds=${FUZZ_SECONDS:-60}
jobs=${POLYFORGE_JOBS:-$(nproc 2>/dev/null || echo 2)}

if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 &&
   ! clang++ -fsanitize=fuzzer -x c++ - -o /dev/null <<<'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' 2>/dev/null; then
  echo "fuzz.sh: clang with libFuzzer is missing (Debian: clang libclang-rt-14-dev)" >&2
  exit 1
fi

echo "== fuzz build (clang, libFuzzer, address, undefined)" >&2
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPOLYFORGE_FUZZ=ON -DPOLYFORGE_SANITIZE=ON >/dev/null
# polyforge_app is built too: it takes no Qt, which this configure (without Qt) proves.
cmake --build "$build" -j "$jobs" --target polyforge_app make_corpus fuzz_package fuzz_prefab \
  fuzz_language fuzz_meshfiles

# Seed corpora: packages from the testkit's writer, prefabs from the examples (and the real
# ones beside the checkout when they are there), language files from fuzz/seeds, mesh files
# made by the mesh writer.
rm -rf fuzz/corpus/package fuzz/corpus/prefab fuzz/corpus/language fuzz/corpus/meshfiles
"$build/fuzz/make_corpus" fuzz/corpus/package
"$build/fuzz/make_corpus" --meshfiles fuzz/corpus/meshfiles
mkdir -p fuzz/corpus/prefab fuzz/corpus/language
cp examples/sample/*.t3d fuzz/corpus/prefab/
if [ -d ../shared/testdata/t3d ]; then cp ../shared/testdata/t3d/*.t3d fuzz/corpus/prefab/; fi
cp fuzz/seeds/language/* fuzz/corpus/language/

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# fuzz TARGET SECONDS: replays the seeds and regressions, then fuzzes for SECONDS.
fuzz() {
  local target=$1 time=$2
  local artifacts="$build/artifacts/$target" regressions="fuzz/regressions/$target"
  rm -rf "$artifacts"
  mkdir -p "$artifacts" "$regressions"
  keep_findings() {
    local found=0
    for f in "$artifacts"/*; do
      [ -e "$f" ] || continue
      found=1
      cp "$f" "$regressions/"
      echo "fuzz.sh: finding kept as $regressions/$(basename "$f")" >&2
    done
    return $found
  }
  run() {
    if ! "$build/fuzz/fuzz_$target" -timeout=10 -rss_limit_mb=2048 \
         -artifact_prefix="$artifacts/" "$@"; then
      keep_findings || true
      echo "fuzz.sh: fuzz_$target failed" >&2
      exit 1
    fi
  }
  echo "== $target: replaying seeds and regressions" >&2
  run -runs=0 "fuzz/corpus/$target" "$regressions"
  echo "== $target: fuzzing new inputs for ${time} s" >&2
  run -max_total_time="$time" -print_final_stats=1 "fuzz/corpus/$target" "$regressions"
  keep_findings || { echo "fuzz.sh: findings above" >&2; exit 1; }
}

fuzz package "$seconds"
fuzz prefab $(( (seconds + 2) / 3 ))
fuzz language $(( (seconds + 2) / 3 ))
fuzz meshfiles $(( (seconds + 2) / 3 ))
echo "Fuzzing found nothing." >&2
