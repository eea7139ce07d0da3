#!/usr/bin/env bash
# Configures and builds one of the project's builds.
#   scripts/build.sh release   the program and its tools (pvr-replay,
#                              pvr-landgen, pvr-wagame-dump and the other
#                              developer tools), optimised (build/release)
#   scripts/build.sh test      the program, tests, fuzz replays and tools with
#                              the sanitizers (build/test)
#   scripts/build.sh bench     everything optimised, benchmarks included
#                              (build/bench); with PVR_TEST_CODE_FROM set to
#                              a sanitizer build (build/test), its tests link
#                              that build's test code instead of compiling
#                              their own (scripts/test.sh does this)
#   scripts/build.sh tsan      the tests of the sound, whose audio thread
#                              mixes while the main thread drives, and of
#                              the match loader, whose worker loads while
#                              the main thread reveals, with
#                              ThreadSanitizer (build/tsan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  # The program is built as in the tested optimised build.
  release) options=(-DCMAKE_BUILD_TYPE=Release -DPVR_TESTS=OFF -DPVR_BENCHMARKS=OFF) ;;
  # Benchmarks are built and measured optimised only.
  test) options=(-DCMAKE_BUILD_TYPE=Debug -DPVR_SANITIZE=ON -DPVR_BENCHMARKS=OFF) ;;
  bench) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  # Only the threaded tests are built: the rest gain nothing from it.
  tsan) options=(-DCMAKE_BUILD_TYPE=Debug -DPVR_TSAN=ON -DPVR_BENCHMARKS=OFF) ;;
  *) echo "build.sh: release, test, bench or tsan" >&2; exit 2 ;;
esac
dir="$root/build/$kind"
# A configured build is configured again only when the test code it is to
# link comes from elsewhere than before.
share=
if [ "$kind" = bench ] && [ -n "${PVR_TEST_CODE_FROM:-}" ]; then
  share=$(realpath "$PVR_TEST_CODE_FROM")
  options+=("-DPVR_TEST_CODE_FROM=$share")
fi
if [ ! -f "$dir/build.ninja" ] ||
   { [ -n "$share" ] && ! grep -qxF "PVR_TEST_CODE_FROM:PATH=$share" "$dir/CMakeCache.txt"; }; then
  cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" >/dev/null
fi
if [ "$kind" = tsan ]; then
  cmake --build "$dir" --target test_sound test_game_loader "$@"
else
  cmake --build "$dir" "$@"
fi
