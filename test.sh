#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: unit tests (ctest), the unit tests again in
# one process per layer in shuffled order, end-to-end tests (pytest), and under AddressSanitizer +
# UndefinedBehaviorSanitizer the unit tests, the fuzz harnesses over their seed corpora and the
# end-to-end tests once more.
set -euo pipefail
cd "$(dirname "$0")"

need=()
# The recipes' tests need socat and a telnet daemon, the package test dpkg-dev, the gallery ansilove.
for pkg in cmake ninja-build g++ clang libgtest-dev libgmock-dev pkg-config libsodium-dev libtelnet-dev \
           python3-pytest python3-pexpect python3-pyte socat inetutils-telnetd dpkg-dev ansilove; do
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

echo "== build (gcc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQARNAIR_WERROR=ON -DQARNAIR_TESTS=ON \
      -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build -j "$jobs"

echo "== unit tests"
# A test that waits for a key it will never get fails after two minutes rather than holding the run.
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 120

# ctest starts a process per test, which hides state one test leaves behind for the next; here each
# layer's program runs all its tests in one process, in an order drawn from the seed.
seed=${QARNAIR_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
echo "== unit tests in one process per layer, shuffled with seed $seed (QARNAIR_TEST_SEED=$seed ./test.sh repeats the order)"
while read -r program; do
  echo "-- ${program##*/}"
  (cd "$(dirname "$program")" && timeout 900 "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1)
done < build/tests/unit/programs.txt

echo "== end-to-end tests"
QARNAIR_BUILD="$PWD/build" /usr/bin/python3 -m pytest -q tests/e2e

echo "== sanitizer build (clang, address + undefined), with the fuzz harnesses"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQARNAIR_WERROR=ON -DQARNAIR_SANITIZE=ON \
      -DQARNAIR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-asan -j "$jobs"
# The unit tests, and each fuzz harness over its seed corpus (fuzz/corpus), once.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300

echo "== end-to-end tests against the sanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 QARNAIR_BUILD="$PWD/build-asan" \
  /usr/bin/python3 -m pytest -q tests/e2e
