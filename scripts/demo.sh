#!/usr/bin/env bash
# Installs what is missing, builds, and converts the bundled sample prefab against the
# bundled sample game folder: prints the texture mapping, then the files written, and draws
# the crate into build/demo/crate-preview.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
mkdir -p build
log=build/demo-build.log
echo "== Building (output in $log)" >&2
if ! scripts/build.sh build/release >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "The build failed; the whole output is in $log" >&2
  exit 1
fi
cli=build/release/src/cli/polyforge-cli
prefab=examples/sample/Crate.t3d
game=build/release/examples/SampleGame

if [ -d "$game" ]; then
  echo "== Texture mapping of $prefab in $game" >&2
  "$cli" textures "$prefab" --game "$game"
  echo "== Converting $prefab into the package folder of $game" >&2
  "$cli" convert "$prefab" --game "$game" --package SampleCrate
  echo "== Drawing the crate as the game will get it" >&2
  mkdir -p build/demo
  "$cli" preview "$prefab" --game "$game" -o build/demo/crate-preview.png --size 480x360
else
  out=build/demo/SampleCrate
  echo "== Converting $prefab into $out" >&2
  "$cli" convert "$prefab" --out "$out"
fi
