#!/usr/bin/env bash
# The Windows build, made on Debian: installs MinGW-w64 and wine, cross-builds Qt base,
# libspng and GoogleTest from Debian's sources into a cache that later runs reuse, builds
# Polyforge with warnings as errors, runs every test under wine and packs
#   build/windows/Polyforge-<version>-windows-x64.zip
# Run as root (or with sudo at hand):  scripts/build-windows.sh [STEP...]
# Steps: deps thirdparty build test package compare screenshots (default: all, in order).
# POLYFORGE_CACHE (default /var/cache/polyforge) keeps the built libraries; an entry is
# rebuilt only when its version (Debian's source version plus our recipe number) changes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

triplet=x86_64-w64-mingw32
cache=${POLYFORGE_CACHE:-/var/cache/polyforge}
out=$root/build/windows
obj=$out/cmake
toolchain=$root/cmake/mingw-w64-x86_64.cmake
# Qt's build is the long one; the machine is shared, so it stays modest.
jobs=$(nproc 2>/dev/null || echo 2)
qtJobs=$((jobs < 6 ? jobs : 6))
buildJobs=$((jobs < 4 ? jobs : 4))
# Bump when a recipe below changes, so that cached builds are redone.
recipe=1
gccDlls=/usr/lib/gcc/$triplet/12-posix
sysrootDlls=/usr/$triplet/lib

say() { echo "== windows: $*" >&2; }
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# --- packages -------------------------------------------------------------------------

AddSourceEntries() {
  local list=/etc/apt/sources.list.d/debian.sources
  local ours=/etc/apt/sources.list.d/polyforge-src.sources
  [ -f "$ours" ] && return 0
  grep -qs '^deb-src' /etc/apt/sources.list && return 0
  grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources && return 0
  [ -f "$list" ] || { echo "windows: no $list to copy deb-src entries from" >&2; exit 1; }
  say "adding deb-src entries"
  sed -n '/^Types: deb$/,/^$/p' "$list" | sed 's/^Types: deb$/Types: deb-src/' |
    "${sudo[@]}" tee "$ours" >/dev/null
  "${sudo[@]}" apt-get update -q
}

InstallPackages() {
  scripts/install-deps.sh
  local packages=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
    libz-mingw-w64-dev wine wine64 zip unzip dpkg-dev ninja-build
    xvfb xauth fonts-wine
  )
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  AddSourceEntries
}

# --- libraries built from Debian's sources -------------------------------------------

# The Debian source version of the host package, so that the Windows Qt matches the host
# Qt whose moc, uic and rcc it uses.
SourceVersion() { dpkg-query -W -f='${source:Version}' "$1"; }

# FetchSource PACKAGE VERSION DIR: unpacks Debian's source (patches applied) into DIR.
FetchSource() {
  local package=$1 version=$2 dir=$3
  rm -rf "$dir"; mkdir -p "$dir"
  (cd "$dir" && apt-get source -q "$package=$version" >/dev/null 2>"$dir.fetch.log") ||
    { cat "$dir.fetch.log" >&2; echo "windows: apt-get source $package failed" >&2; exit 1; }
  rm -f "$dir.fetch.log"
}

SourceTree() { find "$1" -mindepth 1 -maxdepth 1 -type d | head -n 1; }

# Cached PREFIX: true when PREFIX was built completely by an earlier run.
Cached() { [ -f "$1/.complete" ]; }

CrossCmake() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "$@"
}

BuildQt() {
  local version prefix work src
  version=$(SourceVersion qt6-base-dev)
  prefix=$cache/qtbase-$version-r$recipe
  if Cached "$prefix"; then qtPrefix=$prefix; return; fi
  say "building Qt base $version for Windows (a few minutes; log in $cache/qtbase.log)"
  work=$cache/work/qtbase
  FetchSource qt6-base "$version" "$work/src"
  src=$(SourceTree "$work/src")
  rm -rf "$prefix" "$work/build"
  local features=(
    opengl vulkan dbus sql network printsupport concurrent xml zstd pkg_config
    androiddeployqt tabletevent dynamicgl
    system_zlib system_pcre2 system_harfbuzz system_freetype system_png system_jpeg
    system_doubleconversion
  )
  local off=() f
  for f in "${features[@]}"; do off+=("-DFEATURE_$f=OFF"); done
  {
    CrossCmake -S "$src" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -dumpmachine)/cmake" \
      -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON \
      -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON "${off[@]}" &&
      cmake --build "$work/build" -j "$qtJobs" &&
      cmake --install "$work/build"
  } >"$cache/qtbase.log" 2>&1 || { tail -n 40 "$cache/qtbase.log" >&2; echo "windows: Qt build failed" >&2; exit 1; }
  touch "$prefix/.complete"
  rm -rf "$work"
  qtPrefix=$prefix
}

BuildSpng() {
  local version prefix work src
  version=$(SourceVersion libspng-dev)
  prefix=$cache/libspng-$version-r$recipe
  if Cached "$prefix"; then spngPrefix=$prefix; return; fi
  say "building libspng $version for Windows"
  work=$cache/work/libspng
  FetchSource libspng "$version" "$work/src"
  src=$(SourceTree "$work/src")
  rm -rf "$prefix"
  {
    CrossCmake -S "$src" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF -DENABLE_OPT=OFF &&
      cmake --build "$work/build" -j "$buildJobs" && cmake --install "$work/build"
  } >"$cache/libspng.log" 2>&1 || { tail -n 40 "$cache/libspng.log" >&2; exit 1; }
  # Our own description: the static library, its define, and the static zlib, so that
  # neither needs a DLL.
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/spng.pc" <<EOF
prefix=$prefix
Name: spng
Description: PNG decoding and encoding (static, for Windows)
Version: ${version%%-*}
Cflags: -I\${prefix}/include -DSPNG_STATIC
Libs: -L\${prefix}/lib -lspng_static -l:libz.a
EOF
  touch "$prefix/.complete"
  rm -rf "$work"
  spngPrefix=$prefix
}

BuildGoogleTest() {
  local version prefix work src
  version=$(SourceVersion libgtest-dev)
  prefix=$cache/googletest-$version-r$recipe
  if Cached "$prefix"; then gtestPrefix=$prefix; return; fi
  say "building GoogleTest $version for Windows"
  work=$cache/work/googletest
  FetchSource googletest "$version" "$work/src"
  src=$(SourceTree "$work/src")
  rm -rf "$prefix"
  {
    CrossCmake -S "$src" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF &&
      cmake --build "$work/build" -j "$buildJobs" && cmake --install "$work/build"
  } >"$cache/googletest.log" 2>&1 || { tail -n 40 "$cache/googletest.log" >&2; exit 1; }
  touch "$prefix/.complete"
  rm -rf "$work"
  gtestPrefix=$prefix
}

ThirdParty() {
  "${sudo[@]}" mkdir -p "$cache"
  [ -w "$cache" ] || "${sudo[@]}" chown "$(id -u):$(id -g)" "$cache"
  BuildSpng
  BuildGoogleTest
  BuildQt
}

# --- wine -----------------------------------------------------------------------------

# A virtual X display for wine's windows (wine sends them to the display its server
# started with), ended with the script.
StartDisplay() {
  [ -n "${xvfbPid:-}" ] && return 0
  local n
  for n in $(seq 141 190); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      xvfbPid=$!
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      export DISPLAY=":$n"
      return 0
    fi
  done
  echo "windows: no free X display number" >&2
  exit 1
}

EndWine() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  [ -n "${xvfbPid:-}" ] && kill "$xvfbPid" 2>/dev/null || true
}
trap EndWine EXIT

# A wine prefix of our own, reporting Windows 10, with wine's fonts where it looks for them.
SetUpWine() {
  [ -n "${winePath:-}" ] && return 0
  StartDisplay
  export WINEPREFIX=${POLYFORGE_WINEPREFIX:-$cache/wine}
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  # Wine reads the names in arguments and on disk in the locale's character set.
  export LC_ALL=C.UTF-8
  if [ ! -f "$WINEPREFIX/.polyforge" ]; then
    say "making the wine prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
    winecfg -v win10 >/dev/null 2>&1 || true
    wineserver -w || true
    local fonts=$WINEPREFIX/drive_c/windows/Fonts
    mkdir -p "$fonts"
    cp -n /usr/share/wine/fonts/* "$fonts/" 2>/dev/null || true
    touch "$WINEPREFIX/.polyforge"
  fi
  # One server for every wine process, started with the display: many processes starting
  # at once without one may hang.
  wineserver -k 2>/dev/null || true
  wineserver -p30 2>/dev/null || true
  # The DLLs the tests load stay where they were built; wine finds them through WINEPATH.
  local dirs=("$qtPrefix/bin" "$gccDlls" "$sysrootDlls") d
  winePath=
  for d in "${dirs[@]}"; do winePath+="Z:${d//\//\\};"; done
  export WINEPATH=$winePath
}

# --- Polyforge ------------------------------------------------------------------------

# -O2 as the Linux build: GCC 12 warns falsely about string copies at -O3.
Build() {
  say "building Polyforge for Windows in $obj"
  # The sample game folder is made by a program of the build, run under wine.
  SetUpWine
  export PKG_CONFIG_LIBDIR=$spngPrefix/lib/pkgconfig PKG_CONFIG_PATH=
  CrossCmake -S . -B "$obj" \
    -DPOLYFORGE_WINDOWS_PREFIXES="$qtPrefix;$spngPrefix;$gtestPrefix" \
    -DCMAKE_PREFIX_PATH="$qtPrefix;$spngPrefix;$gtestPrefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -dumpmachine)/cmake" \
    -DPKG_CONFIG_EXECUTABLE="$(command -v pkg-config)" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine64 || echo /usr/lib/wine/wine64)" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DPOLYFORGE_WERROR=ON -DPOLYFORGE_BENCHMARKS=OFF -DPOLYFORGE_FUZZ=OFF >/dev/null
  cmake --build "$obj" -j "$buildJobs"
}

Test() {
  say "running the tests under wine"
  SetUpWine
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$obj" --output-on-failure -j "$buildJobs" --timeout 600
}

Package() {
  local version stage zip
  version=$(sed -n 's/^#define POLYFORGE_VERSION "\(.*\)"/\1/p' "$obj/generated/Version.h")
  stage=$out/Polyforge-$version-windows-x64
  zip=$stage.zip
  say "packing $zip"
  rm -rf "$stage" "$zip"
  mkdir -p "$stage"
  cp "$obj/src/wizard/polyforge.exe" "$obj/src/cli/polyforge-cli.exe" "$stage/"
  CopyRuntime "$stage"
  # Beside the programs: the language files, Qt's own translations of its dialogs, and the
  # guide that page three links to. A missing one fails the step.
  local lang
  for lang in int de fr es pt pl ru; do cp "$obj/src/wizard/polyforge-$lang.lang" "$stage/"; done
  cp "$obj"/src/wizard/qtbase_*.qm "$obj/src/wizard/placing-decorations.md" "$stage/"
  cp packaging/windows/README.txt "$stage/README.txt"
  sed -i "s/@VERSION@/$version/; s/\$/\r/" "$stage/README.txt"
  find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec "$triplet-strip" --strip-unneeded {} +
  (cd "$out" && zip -qr9 "$zip" "$(basename "$stage")")
  say "$(du -h "$zip" | cut -f1) $zip"
}

# As a user would: the zip unpacked into a fresh folder, its polyforge-cli.exe against the
# Linux build's on the same prefabs and a game folder whose name holds letters beyond the
# ANSI code page: the same files byte for byte, the same texture table.
Compare() {
  local linux=build/release/src/cli/polyforge-cli version scratch cli game prefab name
  [ -x "$linux" ] || { say "no Linux build in build/release to compare with; skipped"; return 0; }
  SetUpWine
  version=$(sed -n 's/^#define POLYFORGE_VERSION "\(.*\)"/\1/p' "$obj/generated/Version.h")
  scratch=$(mktemp -d)
  unzip -q "$out/Polyforge-$version-windows-x64.zip" -d "$scratch/unpacked"
  cli=$(find "$scratch/unpacked" -name polyforge-cli.exe)
  game="$scratch/Spiele/Unreal Tournament Ü ł Ω"
  mkdir -p "$(dirname "$game")" "$scratch/linux" "$scratch/windows"
  cp -r "$obj/examples/SampleGame" "$game"
  winPath() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }
  local wine prefabs=(examples/sample/Crate.t3d ../shared/testdata/t3d/*.t3d)
  wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  for prefab in "${prefabs[@]}"; do
    [ -f "$prefab" ] || continue
    name=$(basename "$prefab" .t3d)
    "$linux" convert "$prefab" --out "$scratch/linux/$name" >/dev/null 2>&1
    WINEPATH= "$wine" "$cli" convert "$(winPath "$prefab")" --out "$(winPath "$scratch/windows")\\$name" \
      >/dev/null 2>"$scratch/err" || { cat "$scratch/err" >&2; exit 1; }
  done
  diff -r "$scratch/linux" "$scratch/windows" >&2 || { echo "windows: convert differs from Linux" >&2; exit 1; }
  "$linux" textures examples/sample/Crate.t3d --game "$game" >"$scratch/linux.txt"
  WINEPATH= "$wine" "$cli" textures "$(winPath examples/sample/Crate.t3d)" --game "$(winPath "$game")" \
    >"$scratch/windows.txt"
  diff "$scratch/linux.txt" "$scratch/windows.txt" >&2 || { echo "windows: textures differs from Linux" >&2; exit 1; }
  say "the zip's polyforge-cli.exe writes and lists what the Linux build does ($(ls "$scratch/linux" | wc -l) prefabs)"
  rm -rf "$scratch"
}

# CopyRuntime DIR: every DLL the programs load (found by following their imports) and the
# Qt plugins that Qt loads by itself.
CopyRuntime() {
  local stage=$1
  mkdir -p "$stage/platforms" "$stage/styles"
  cp "$qtPrefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$qtPrefix/plugins/styles/"*.dll "$stage/styles/" 2>/dev/null || true
  local pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll) seen=" " file dll found d
  while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}; pending=("${pending[@]:1}")
    for dll in $("$triplet-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
      case "$seen" in *" ${dll,,} "*) continue ;; esac
      seen+="${dll,,} "
      found=
      for d in "$qtPrefix/bin" "$gccDlls" "$sysrootDlls"; do
        [ -f "$d/$dll" ] && { found=$d/$dll; break; }
      done
      # Not ours to ship: the system's own DLLs.
      [ -n "$found" ] || continue
      cp "$found" "$stage/"
      pending+=("$stage/$dll")
    done
  done
}

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(deps thirdparty build test package compare screenshots)
for step in "${steps[@]}"; do
  case $step in
    deps) InstallPackages ;;
    thirdparty | build | test | package | compare)
      [ -n "${qtPrefix:-}" ] || ThirdParty
      case $step in build) Build ;; test) Test ;; package) Package ;; compare) Compare ;; esac
      ;;
    screenshots) EndWine; xvfbPid=; scripts/screenshots-windows.sh ;;
    *) echo "windows: unknown step $step (deps thirdparty build test package compare screenshots)" >&2; exit 2 ;;
  esac
done
