#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Tests that need a display
# get a virtual one (Xvfb); the GPU runs on Mesa's software Vulkan driver.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" test
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$root/build/test"
jobs=$(nproc)
if [ -z "${DISPLAY:-}" ]; then
  # -noreset: the server would otherwise reset whenever its last client
  # leaves, and a test that starts the video again at that moment finds no
  # display.
  exec xvfb-run -a -s "-noreset -screen 0 1920x1080x24 -screen 1 1280x1024x24" ctest --output-on-failure -j "$jobs" "$@"
fi
exec ctest --output-on-failure -j "$jobs" "$@"
