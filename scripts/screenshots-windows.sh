#!/usr/bin/env bash
# Pictures of the Windows wizard under wine and a virtual X server, saved under
# build/windows/screenshots/: polyforge.exe from the unpacked zip as it starts on the sample
# game folder, and each page of its window, in English and in German. Needs the Windows build
# (scripts/build-windows.sh); fails when the program does not start or a picture is all one
# colour.   scripts/screenshots-windows.sh [ZIPFOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
obj=build/windows/cmake
out=build/windows/screenshots
stage=${1:-$(find build/windows -maxdepth 1 -type d -name 'Polyforge-*-windows-x64' | head -n 1)}
shooter=$obj/tests/wizard/polyforge-screenshots.exe
game=$obj/examples/SampleGame
cache=${POLYFORGE_CACHE:-/var/cache/polyforge}
for f in "$stage/polyforge.exe" "$shooter"; do
  [ -f "$f" ] || { echo "screenshots-windows: $f is missing; run scripts/build-windows.sh" >&2; exit 1; }
done
qt=$(find "$cache" -maxdepth 1 -type d -name 'qtbase-*' | sort | tail -n 1)
mkdir -p "$out"

display=
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "screenshots-windows: no free X display number" >&2; exit 1; }
scratch=$(mktemp -d)
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
export WINEPREFIX=${POLYFORGE_WINEPREFIX:-$cache/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
# Wine's windows go to the display its server was started with: a fresh server here.
wineserver -k 2>/dev/null || true
export DISPLAY=":$display" QT_QPA_PLATFORM=windows
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
winPath() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }

for language in int de; do
  # The real program from the zip's folder, with its language in the user's registry key.
  "$wine" reg add 'HKCU\Software\Ember\Polyforge' /v Language /d "$language" /f >/dev/null 2>&1
  started=$(date +%s%N)
  "$wine" "$stage/polyforge.exe" --game "$(winPath "$game")" >"$scratch/wizard.log" 2>&1 &
  program=$!
  shot="$out/$language-screen.png"
  rm -f "$shot"
  for _ in $(seq 200); do
    kill -0 "$program" 2>/dev/null || { cat "$scratch/wizard.log" >&2; echo "screenshots-windows: polyforge.exe ended at start" >&2; exit 1; }
    WINEPATH="$(winPath "$qt/bin");$(winPath "$stage")" \
      "$wine" "$shooter" --grab-screen "$(winPath "$out")\\$language-screen.png" >/dev/null 2>&1 && break
    sleep 0.2
  done
  [ -f "$shot" ] || { echo "screenshots-windows: polyforge.exe showed no window" >&2; exit 1; }
  echo "$shot (window after $(( ($(date +%s%N) - started) / 1000000 )) ms)"
  kill "$program"; wait "$program" 2>/dev/null || true; program=

  # Each page of the same window.
  WINEPATH="$(winPath "$qt/bin");$(winPath "$stage")" \
    "$wine" "$shooter" --game "$(winPath "$game")" --program "$(winPath "$stage/polyforge.exe")" \
      --language "$language" --prefab "$(winPath examples/sample/Crate.t3d)" --out "$(winPath "$out")"
done
"$wine" reg delete 'HKCU\Software\Ember\Polyforge' /v Language /f >/dev/null 2>&1 || true
