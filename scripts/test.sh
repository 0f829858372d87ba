#!/usr/bin/env bash
# Sets up the machine, builds every package and runs every test.
#   bash scripts/test.sh                    # release build with debug info
#   QUORBLE_SANITIZE=1 bash scripts/test.sh # AddressSanitizer + UBSan build
# Extra arguments go to ctest (for example: -R quorble_core, which runs the
# core test program's shards; see QUORBLE_TEST_SHARDS in
# cmake/QuorblePackage.cmake for single test cases).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

if [ "${QUORBLE_SANITIZE:-0}" = "1" ]; then
  build_dir=build/asan
  cmake_args=(-DQUORBLE_SANITIZE=ON -DQUORBLE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  # Leaks of third-party libraries we cannot fix, named one by one.
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  build_dir=build/release
  cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

jobs=$(nproc)
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
cmake --build "$build_dir" -j "$jobs"

# Window tests need an X server; a headless machine gets a private Xvfb.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  display=":$((90 + RANDOM % 100))"
  # -noreset: an X server otherwise resets whenever its last client leaves,
  # and a window test connecting during that reset fails to open the display.
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
  done
fi

# Tests never write into the user's real folders.
test_home=$(mktemp -d)
export XDG_CONFIG_HOME=$test_home/config XDG_DATA_HOME=$test_home/data
export XDG_CACHE_HOME=$test_home/cache XDG_STATE_HOME=$test_home/state
mkdir -p "$test_home/runtime" && chmod 700 "$test_home/runtime"
export XDG_RUNTIME_DIR=$test_home/runtime

status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@" || status=$?
rm -rf "$test_home"
exit $status
