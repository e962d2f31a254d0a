#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: each layer's unit tests in one process in
# shuffled order and the layer check (ctest), the end-to-end tests (pytest, in parallel), and, under
# AddressSanitizer + UndefinedBehaviorSanitizer, the unit tests again, each fuzz harness over its seed
# corpus and the end-to-end tests once more. Prints its time at the end.
# Builds in build-test/ and build-asan/; build/ is the demo's and the benchmarks'.
set -euo pipefail
cd "$(dirname "$0")"

started=$SECONDS
# Each step says when it began, in minutes and seconds from the start.
phase() {
  local at=$((SECONDS - started))
  printf '== %s [%d:%02d]\n' "$1" $((at / 60)) $((at % 60))
}
asan_build=
report_time() {
  local status=$? took=$((SECONDS - started))
  # A step that failed leaves no sanitizer build running behind it (its own session: the build and
  # every compiler it started).
  [ -z "$asan_build" ] || kill -- -"$asan_build" 2>/dev/null || true
  local verdict="passed"
  [ "$status" -eq 0 ] || verdict="FAILED"
  printf '== test.sh %s in %d min %02d s (%d processors, load %s)\n' "$verdict" $((took / 60)) $((took % 60)) \
         "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
}
trap report_time EXIT
trap "exit 130" INT TERM

# Every package of packages.txt: the build's, and the tests' (the recipes' tests need socat and a telnet
# daemon, the package test dpkg-dev and lintian, the gallery ansilove).
mapfile -t wanted < <(awk '!/^#/ && NF { print $1 }' packages.txt)
need=()
for pkg in "${wanted[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  if [ "$(id -u)" -ne 0 ]; then echo "run as root to install packages" >&2; exit 1; fi
  apt-get update -qq
  # The telnet daemon comes with an inet daemon: no service may start on a test machine because of it.
  keep_services_down=
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
    keep_services_down=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  [ -n "$keep_services_down" ] && rm -f /usr/sbin/policy-rc.d
  command -v update-inetd >/dev/null && update-inetd --disable telnet 2>/dev/null || true
fi

jobs=$(nproc)

# Each layer's test program runs its tests in a few processes, each its share in one go, in an order
# drawn from the seed, which finds a test that leaves state behind for one after it.
seed=${QARNAIR_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED="$seed"

phase "build (gcc)"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQARNAIR_WERROR=ON -DQARNAIR_TESTS=ON \
      -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build-test -j "$jobs"

# The sanitizer build goes on beside the gcc build's tests, which mostly wait on the programs they drive:
# the unit-test programs, the fuzz harnesses and the program with its tools for the end-to-end tests.
# Its output is shown when it fails.
phase "sanitizer build (clang, address + undefined, with the fuzz harnesses), beside the tests that follow"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQARNAIR_WERROR=ON -DQARNAIR_SANITIZE=ON \
      -DQARNAIR_TESTS=ON -DQARNAIR_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
setsid --wait cmake --build build-asan -j "$jobs" >build-asan/build.log 2>&1 &
asan_build=$!

phase "unit tests, shuffled with seed $seed (QARNAIR_TEST_SEED=$seed ./test.sh repeats the order)"
ctest --test-dir build-test --output-on-failure -j "$jobs"

phase "end-to-end tests"
QARNAIR_BUILD="$PWD/build-test" /usr/bin/python3 -m pytest -q -n "$jobs" --dist loadgroup tests/e2e

phase "waiting for the sanitizer build"
if ! wait "$asan_build"; then
  asan_build=
  cat build-asan/build.log
  echo "the sanitizer build failed (above; build-asan/build.log)" >&2
  exit 1
fi
asan_build=

phase "unit tests and the fuzz harnesses' corpora under the sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --label-regex 'unit|fuzz'

phase "end-to-end tests against the sanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QARNAIR_BUILD="$PWD/build-asan" \
  /usr/bin/python3 -m pytest -q -n "$jobs" --dist loadgroup tests/e2e
