#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, and meanwhile builds the
# sound's tests (an audio thread mixing while the main thread drives) with
# ThreadSanitizer and everything
# optimised (the benchmarks' build, warnings as errors as in every build);
# once they are built it runs, beside the sanitizer build's last tests, the
# sound's tests under ThreadSanitizer, and in the optimised build
# the tests whose results the optimiser could change (the
# simulation's, the match engine's and its recordings', the land's, the CPU's
# pictures and the tools' replays: the label optimised, given in their
# directories; the sanitizer build runs them short) and those of programs
# playing online, and the slowest cases of the other tests, too slow for the
# sanitizers: the tests' own code, compiled without optimisation in both
# builds, is compiled once, in the sanitizer build, and the optimised build
# makes only those tests' programs, linking it with their optimised
# libraries and the run-time of its AddressSanitizer checks. Tests that
# need a display get a virtual one (Xvfb); the GPU runs on Mesa's software
# Vulkan driver. Arguments go to both CTest runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

echo "test: the sanitizer build"
"$root/scripts/build.sh" test

# Runs the command on a virtual display, unless there is one already.
with_display() {
  if [ -z "${DISPLAY:-}" ]; then
    # -noreset: the server would otherwise reset whenever its last client
    # leaves, and a test that starts the video again at that moment finds no
    # display.
    xvfb-run -a -s "-noreset -screen 0 1920x1080x24 -screen 1 1280x1024x24" "$@"
  else
    "$@"
  fi
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The ThreadSanitizer and optimised builds compile while the sanitizer
# build's tests run, at a lower priority: the tests wait on other processes,
# X servers and sockets for much of their time, and the compilers take what
# they leave. Their tests follow as soon as they are built, beside the
# sanitizer build's last ones, whose waits they fill in turn. The optimised
# build's run takes three tests at a time or more: the three shares of the
# online matches wait on their machines' play more than they compute. What
# these stages print is shown once the sanitizer build's tests are over.
later_stages() {
  nice -n 10 "$root/scripts/build.sh" tsan
  PVR_TEST_CODE_FROM="$root/build/test" nice -n 10 "$root/scripts/build.sh" bench
  echo "test: the sound's and the match loader's threads under ThreadSanitizer"
  TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} nice -n 10 \
    ctest --test-dir "$root/build/tsan" --output-on-failure -R '^(sound|game_loader)$'
  echo "test: the optimised build's tests"
  with_display nice -n 10 ctest --test-dir "$root/build/bench" --output-on-failure \
    -j "$(( jobs < 3 ? 3 : jobs ))" -L optimised "$@"
}
later_log="$root/build/later-stages.log"
mkdir -p "$root/build"
# In a process group of their own, so that a stop takes the compilers and
# the tests with them.
set -m
( set -e; later_stages "$@" ) </dev/null >"$later_log" 2>&1 &
later=$!
set +m
stop_later_stages() {
  kill -- -"$later" 2>/dev/null || true
}
trap stop_later_stages EXIT

echo "test: the sanitizer build's tests"
with_display ctest --test-dir "$root/build/test" --output-on-failure -j "$jobs" "$@"

echo "test: the ThreadSanitizer and optimised builds and their tests"
if ! wait "$later"; then
  cat "$later_log"
  echo "test: the ThreadSanitizer or the optimised build, or one of their tests, failed" >&2
  exit 1
fi
trap - EXIT
cat "$later_log"
