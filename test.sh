#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: each layer's unit tests in one process in
# shuffled order and the layer check (ctest), the end-to-end tests (pytest, in parallel), and, under
# AddressSanitizer + UndefinedBehaviorSanitizer, the unit tests again, each fuzz harness over its seed
# corpus and the end-to-end tests. Each end-to-end test runs once: against the sanitizer build, but for those
# that need the optimised build (the package, marked `optimised`), which run against the gcc build. Prints each step's time, the ten slowest end-to-end tests and the whole
# run's time at the end.
# Builds in build-test/ and build-asan/; build/ is the demo's and the benchmarks'.
#   ./test.sh [-j N]    N processes at once for the builds and the tests (every processor by default)
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=${2:-}; shift 2 || shift ;;
    -j*) jobs=${1#-j}; shift ;;
    *) echo "usage: ./test.sh [-j N]" >&2; exit 2 ;;
  esac
done
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then echo "usage: ./test.sh [-j N] (N a whole number from 1)" >&2; exit 2; fi

started=$SECONDS
# Each step says when it began, in minutes and seconds from the start, and is timed for the summary.
steps=()
step_started=
step_name=
close_step() {
  [ -n "$step_name" ] && steps+=("$((SECONDS - step_started))|$step_name")
  step_name=
}
phase() {
  close_step
  local at=$((SECONDS - started))
  printf '== %s [%d:%02d]\n' "$1" $((at / 60)) $((at % 60))
  step_name=$1
  step_started=$SECONDS
}
# pytest writes each run's times here; the summary reads the ten slowest of them all.
timings=build-test/e2e-times
rm -rf "$timings"
mkdir -p "$timings"
background=
report_time() {
  local status=$? took=$((SECONDS - started))
  close_step
  # A step that failed leaves no sanitizer build or test run behind it (its own session: the build and
  # every compiler it started, or ctest and its tests).
  [ -z "$background" ] || kill -- -"$background" 2>/dev/null || true
  if [ ${#steps[@]} -gt 0 ]; then
    echo "== steps"
    local line
    for line in "${steps[@]}"; do
      printf '   %3d:%02d  %s\n' $((${line%%|*} / 60)) $((${line%%|*} % 60)) "${line#*|}"
    done
  fi
  /usr/bin/python3 tests/e2e/slowest.py 10 "$timings"/*.xml 2>/dev/null || true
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
background=$!

phase "unit tests, shuffled with seed $seed (QARNAIR_TEST_SEED=$seed ./test.sh repeats the order)"
ctest --test-dir build-test --output-on-failure -j "$jobs"

phase "end-to-end tests that need the optimised build (the package)"
QARNAIR_BUILD="$PWD/build-test" /usr/bin/python3 -m pytest -q -n "$jobs" --dist loadgroup -m optimised \
  --junitxml="$timings/gcc.xml" -o junit_family=xunit1 -o junit_suite_name=gcc tests/e2e

phase "waiting for the sanitizer build"
if ! wait "$background"; then
  background=
  cat build-asan/build.log
  echo "the sanitizer build failed (above; build-asan/build.log)" >&2
  exit 1
fi
background=

# The unit tests and fuzz corpora are mostly work for the processors, the end-to-end tests mostly waiting
# on the programs they drive: the two go on side by side, the first's output shown at its end.
phase "under the sanitizers: the unit tests and the fuzz harnesses' corpora, beside the end-to-end tests (all but the package's)"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
setsid --wait ctest --test-dir build-asan --output-on-failure -j "$jobs" --label-regex 'unit|fuzz' \
  >build-asan/unit.log 2>&1 &
background=$!
e2e_status=0
QARNAIR_BUILD="$PWD/build-asan" /usr/bin/python3 -m pytest -q -n "$jobs" --dist loadgroup -m "not optimised" \
  --junitxml="$timings/asan.xml" -o junit_family=xunit1 -o junit_suite_name=asan tests/e2e || e2e_status=$?
unit_status=0
wait "$background" || unit_status=$?
background=
echo "-- the unit tests and fuzz corpora under the sanitizers (build-asan/unit.log):"
if [ "$unit_status" -ne 0 ]; then cat build-asan/unit.log; else tail -n 3 build-asan/unit.log; fi
[ "$unit_status" -eq 0 ] && [ "$e2e_status" -eq 0 ]
