#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer and runs it.
#   scripts/fuzz.sh fuzz_dir_archive [seconds]
# Needs clang 16 or newer (for the standard library's std::expected); the
# script installs Debian's clang-19 when no such clang is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?"which target? (a fuzz/fuzz_*.cpp name)"}
seconds=${2:-60}
# The set-up script's functions, as_root among them.
source "$root/scripts/setup.sh"
main
if ! command -v clang++-19 >/dev/null; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang-19 libclang-rt-19-dev >/dev/null
fi
dir="$root/build/fuzz"
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang-19 CXX=clang++-19 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPVR_SANITIZE=ON -DPVR_LIBFUZZER=ON -DPVR_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$dir" --target "$target" "${target}_replay"
corpus="$dir/corpus/$target"
mkdir -p "$corpus"
"$dir/fuzz/${target}_replay" --write-seeds "$corpus"
seeds="$root/fuzz/corpus/$target"
[ -d "$seeds" ] || seeds=""
exec "$dir/fuzz/$target" -max_total_time="$seconds" "$corpus" $seeds
