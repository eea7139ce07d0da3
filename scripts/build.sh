#!/usr/bin/env bash
# Configures and builds one of the project's builds.
#   scripts/build.sh release   the program, optimised (build/release)
#   scripts/build.sh test      everything with the sanitizers (build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
case "$kind" in
  release) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPVR_TESTS=OFF -DPVR_BENCHMARKS=OFF) ;;
  test) options=(-DCMAKE_BUILD_TYPE=Debug -DPVR_SANITIZE=ON) ;;
  bench) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  *) echo "build.sh: release, test or bench" >&2; exit 2 ;;
esac
dir="$root/build/$kind"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" >/dev/null
fi
cmake --build "$dir" "$@"
