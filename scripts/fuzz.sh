#!/usr/bin/env bash
# Runs coverage-guided fuzzing campaigns with Debian's afl++ in its GCC mode.
#   scripts/fuzz.sh [--time SECONDS] [--jobs N] [TARGET[:SECONDS]...]
# Builds the fuzz targets (all of fuzz/fuzz_*.cpp, or those named) in
# build/fuzz with afl-g++ and the address and undefined-behaviour sanitizers,
# runs afl-fuzz on each for SECONDS (300 by default; NAME:SECONDS sets one
# target's time), N at a time (the number of cores by default), starting
# from its committed corpus, the inputs that once failed and the seeds the
# target builds. When a target's time is up the script minimises what it
# found back into fuzz/corpus/NAME (small files only), puts each crashing
# input, minimised, in fuzz/regressions/NAME (the replay tests run both
# folders), and at the end prints executions, edges and crashes per target.
# Set CMAKE_BUILD_PARALLEL_LEVEL to limit the build's jobs. A checkout in
# /tmp or /var/tmp minimises too: afl-cmin refuses those folders, since
# others may plant files there, unless AFL_ALLOW_TMP is set, and the script
# sets it for its own work folders (build/fuzz/campaign/NAME, made afresh
# and open to no one else).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=300
jobs=$(nproc)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds=${2:?"--time SECONDS"}; shift 2 ;;
    --jobs) jobs=${2:?"--jobs N"}; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
names=()
for target in "${targets[@]}"; do
  name=${target%%:*}
  if [ ! -f "$root/fuzz/$name.cpp" ]; then
    echo "fuzz.sh: no fuzz target $name (fuzz/$name.cpp)" >&2
    exit 2
  fi
  names+=("$name")
done

# The set-up script's functions, as_root among them.
source "$root/scripts/setup.sh"
main
if ! command -v afl-fuzz >/dev/null || ! command -v afl-g++ >/dev/null; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends afl++ >/dev/null
fi

dir="$root/build/fuzz"
# Optimised lightly and without debug information, which keeps the build
# short; the sanitizer build of the tests replays a find with line numbers.
# At this level with the sanitizers, g++ 12 warns of uninitialised members
# deep in the standard library where there are none: warned, not stopped.
if [ ! -f "$dir/build.ninja" ]; then
  CC=afl-gcc CXX=afl-g++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE=-O1 -DCMAKE_CXX_FLAGS_RELEASE="-O1 -Wno-error=maybe-uninitialized" \
    -DPVR_SANITIZE=ON -DPVR_AFL=ON \
    -DPVR_BENCHMARKS=OFF >/dev/null
fi
build_targets=()
for name in "${names[@]}"; do build_targets+=("$name" "${name}_replay"); done
# afl-as reports every file it instruments; only failures matter here. The
# build type's optimisation stands in for afl-g++'s own.
AFL_QUIET=1 AFL_DONT_OPTIMIZE=1 cmake --build "$dir" --target "${build_targets[@]}"

# What afl-fuzz needs of the sanitizers: an abort on the first fault, no
# symbols while fuzzing, and a bound on memory so that input that drives a
# huge allocation counts as a crash.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:max_allocation_size_mb=2048:hard_rss_limit_mb=2560
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0:print_stacktrace=1
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_QUIET=1

# The committed corpus stays small: no file over 16 KB, at most 24 KB and
# 200 files per target.
most_bytes=16384
most_total=24576
most_files=200

# The files to keep of a minimised corpus, within the budget: the one that
# adds most edges not yet reached per byte, again and again; what the seeds
# the target builds reach counts as reached (they are replayed anyway). Reads
# "SIZE NAME" lines on standard input, then the trace file of each input (its
# edges, one a line) that afl-cmin leaves.
pick_program='
FILENAME == "-" { size[$2] = $1; next }
FNR == 1 { file = FILENAME; sub(/.*\//, "", file); files[++n] = file }
{ edges[n] = edges[n] " " $1 }
END {
  split(built, seeds, " ")
  for (s in seeds) own[seeds[s]] = 1
  for (i = 1; i <= n; i++) {
    if (!(files[i] in own)) continue
    done[i] = 1
    k = split(edges[i], list, " ")
    for (j = 1; j <= k; j++) covered[list[j]] = 1
  }
  total = 0
  for (picked = 0; picked < most_files; picked++) {
    best = 0
    best_score = 0
    for (i = 1; i <= n; i++) {
      if (done[i] || total + size[files[i]] > budget) continue
      gain = 0
      k = split(edges[i], list, " ")
      for (j = 1; j <= k; j++) if (!(list[j] in covered)) gain++
      if (gain == 0) { done[i] = 1; continue }
      score = gain / (size[files[i]] + 64)
      if (score > best_score) { best_score = score; best = i }
    }
    if (best == 0) break
    done[best] = 1
    total += size[files[best]]
    k = split(edges[best], list, " ")
    for (j = 1; j <= k; j++) covered[list[j]] = 1
    print files[best]
  }
}'

# campaign NAME SECONDS: one target's run, minimisation and crashes.
campaign() {
  local name=$1 time=$2
  local work="$dir/campaign/$name" program="$dir/fuzz/$name"
  local corpus="$root/fuzz/corpus/$name" regressions="$root/fuzz/regressions/$name"
  rm -rf "$work"
  mkdir -p "$work/in" "$work/built"
  chmod 700 "$work"
  "$dir/fuzz/${name}_replay" --write-seeds "$work/built"
  local file
  for file in "$corpus"/* "$regressions"/* "$work/built"/*; do
    [ -f "$file" ] || continue
    # afl-fuzz refuses seeds over 1 MB.
    [ "$(stat -c %s "$file")" -le 1048576 ] && cp "$file" "$work/in/$(sha1sum "$file" | cut -c1-16)"
  done
  [ -n "$(ls -A "$work/in")" ] || printf 'seed' >"$work/in/empty"
  # The timeout is set from the seeds' times, up to 10 s for a slow target.
  afl-fuzz -i "$work/in" -o "$work/out" -V "$time" -m none -t 10000+ -- "$program" >"$work/afl.log" 2>&1 || {
    echo "fuzz.sh: afl-fuzz failed on $name (see $work/afl.log)" >&2
    return 1
  }

  # The queue and the corpus so far, minimised to the edges they reach, then
  # cut to the budget.
  mkdir -p "$work/all"
  for file in "$work/out/default/queue"/id:* "$corpus"/*; do
    [ -f "$file" ] && [ "$(stat -c %s "$file")" -le $most_bytes ] && cp "$file" "$work/all/$(sha1sum "$file" | cut -c1-16)"
  done
  # The folders afl-cmin works in are the campaign's own (above), wherever
  # the checkout is.
  if AFL_ALLOW_TMP=1 AFL_KEEP_TRACES=1 afl-cmin -e -m none -t 10000 -i "$work/all" -o "$work/min" -- "$program" >"$work/cmin.log" 2>&1; then
    rm -rf "$corpus"
    mkdir -p "$corpus"
    local built
    built=$(sha1sum "$work/built"/* 2>/dev/null | cut -c1-16 | tr '\n' ' ')
    while read -r file; do
      cp "$work/all/$file" "$corpus/"
    done < <(for file in "$work/all"/*; do [ -f "$file" ] && echo "$(stat -c %s "$file") $(basename "$file")"; done |
             awk -v budget=$most_total -v most_files=$most_files -v built="$built" "$pick_program" - \
               "$work/min/.traces"/[0-9a-f]*)
  else
    echo "fuzz.sh: afl-cmin failed on $name (see $work/cmin.log); corpus left as it was" >&2
  fi

  # Crashing inputs, minimised, aside for the replay test.
  local crash small
  for crash in "$work/out/default/crashes"/id:*; do
    [ -f "$crash" ] || continue
    small="$work/small-$(basename "$crash" | cut -d, -f1 | tr -d :)"
    timeout 120 afl-tmin -m none -i "$crash" -o "$small" -- "$program" >/dev/null 2>&1 || cp "$crash" "$small"
    mkdir -p "$regressions"
    cp "$small" "$regressions/crash-$(sha1sum "$small" | cut -c1-16)"
  done
}

# NAME or NAME:SECONDS, N campaigns at a time.
running=0
failed=0
for target in "${targets[@]}"; do
  name=${target%%:*}
  time=$seconds
  [ "$target" != "$name" ] && time=${target#*:}
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  echo "fuzz.sh: $name for ${time}s"
  campaign "$name" "$time" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

stat_of() { sed -n "s/^$2 *: *//p" "$1" 2>/dev/null | head -1; }
printf '%-28s %12s %8s %8s %8s %8s %8s\n' target executions edges coverage crashes hangs corpus
for name in "${names[@]}"; do
  stats="$dir/campaign/$name/out/default/fuzzer_stats"
  printf '%-28s %12s %8s %8s %8s %8s %8s\n' "$name" "$(stat_of "$stats" execs_done)" \
    "$(stat_of "$stats" edges_found)" "$(stat_of "$stats" bitmap_cvg)" "$(stat_of "$stats" saved_crashes)" \
    "$(stat_of "$stats" saved_hangs)" "$(ls "$root/fuzz/corpus/$name" 2>/dev/null | wc -l)"
done
for name in "${names[@]}"; do
  for kind in crashes hangs; do
    found=$(find "$dir/campaign/$name/out/default/$kind" -maxdepth 1 -name "id:*" 2>/dev/null | wc -l)
    [ "$found" -eq 0 ] || echo "fuzz.sh: $name: $found $kind in $dir/campaign/$name/out/default/$kind" \
      "(run one again: $dir/fuzz/$name FILE)"
  done
done
exit $failed
