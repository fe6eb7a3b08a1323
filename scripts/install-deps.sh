#!/usr/bin/env bash
# Installs the Debian 12 packages Polyforge needs to build and test, when any is missing.
# Runs apt-get as root, through sudo when the caller is not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-translations-l10n libgl-dev libspng-dev
  xvfb xauth fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
