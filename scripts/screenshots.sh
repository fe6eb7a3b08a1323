#!/usr/bin/env bash
# Pictures of the wizard under a virtual X server, saved under BUILD/screenshots/: the real
# program as it starts on the sample game folder in every language, each page of its window
# in English and German, pages one and two and Qt's own dialogs in the other languages.
# Fails when the program does not start or a picture is all one colour.
#   scripts/screenshots.sh [BUILD]      (default build/release, built by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
wizard=$build/src/wizard/polyforge
shooter=$build/tests/wizard/polyforge-screenshots
game=$build/examples/SampleGame
out=$build/screenshots
for f in "$wizard" "$shooter"; do
  [ -x "$f" ] || { echo "screenshots: $f is missing; build first (scripts/test.sh)" >&2; exit 1; }
done
[ -d "$game" ] || { echo "screenshots: no sample game folder at $game" >&2; exit 1; }
mkdir -p "$out"

display=
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "screenshots: no free X display number" >&2; exit 1; }
scratch=$(mktemp -d)
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch"

for language in int de fr es pt pl ru; do
  # The real program, with settings of its own that choose the language.
  config="$scratch/config-$language"
  mkdir -p "$config/Ember"
  printf '[General]\nLanguage=%s\n' "$language" >"$config/Ember/Polyforge.conf"
  XDG_CONFIG_HOME="$config" "$wizard" --game "$game" >"$scratch/wizard.log" 2>&1 &
  program=$!
  shot="$out/$language-screen.png"
  rm -f "$shot"
  for _ in $(seq 100); do
    kill -0 "$program" 2>/dev/null || { cat "$scratch/wizard.log" >&2; echo "screenshots: polyforge ended at start" >&2; exit 1; }
    "$shooter" --grab-screen "$shot" >/dev/null 2>&1 && break
    sleep 0.1
  done
  [ -f "$shot" ] || { echo "screenshots: polyforge showed no window" >&2; exit 1; }
  echo "$shot"
  kill "$program"; wait "$program" 2>/dev/null || true; program=

  # The pages of the same window: every one in English and German, the first two elsewhere.
  brief=--brief
  case $language in int | de) brief= ;; esac
  "$shooter" --game "$game" --program "$wizard" --language "$language" \
    --prefab examples/sample/Crate.t3d --out "$out" $brief
done
