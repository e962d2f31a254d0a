#!/usr/bin/env bash
# Starts a local visit to the tournament on node 1, in this terminal. Builds what is missing and makes
# the demo world in ./demo on first use; every start hands the demo caller over afresh.
#   ./demo.sh [-j N]    builds with N processes at once (every processor by default)
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=${2:-}; shift 2 || shift ;;
    -j*) jobs=${1#-j}; shift ;;
    *) echo "usage: ./demo.sh [-j N]" >&2; exit 2 ;;
  esac
done
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then echo "usage: ./demo.sh [-j N] (N a whole number from 1)" >&2; exit 2; fi

# The packages the build needs are the "build" lines of packages.txt, the list ./test.sh installs from.
mapfile -t wanted < <(awk '!/^#/ && $2 == "build" { print $1 }' packages.txt)
need=()
for pkg in "${wanted[@]}"; do dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg"); done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The demo needs these packages: ${need[*]}; run ./demo.sh as root once to install them." >&2
    exit 1
  fi
  echo "Installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

# The configure step's chatter is kept back unless it fails; the build shows its progress and its errors.
if [ ! -f build/CMakeCache.txt ]; then
  echo "Building the program in build/ (the first build takes a minute or two)."
  generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  if ! configured=$(cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo 2>&1); then
    printf '%s\n' "$configured" >&2
    echo "The build could not be configured (see above)." >&2
    exit 1
  fi
fi
# Only what the demo runs: the program, its screens and the world maker (the tests are ./test.sh's).
if ! cmake --build build --parallel "$jobs" --target qarnair screens mkdemo; then
  echo "The build failed (see above); the demo needs build/qarnair and build/tools/mkdemo." >&2
  exit 1
fi

if [ ! -f demo/kelmora/KELMORA.CFG ]; then
  build/tools/mkdemo demo build/qarnair
fi
build/tools/mkdemo --hand-over demo

exec "$PWD/demo/kelmora/qarnair" 1 "$PWD/demo/lord/"
