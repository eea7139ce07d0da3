#!/usr/bin/env bash
# Runs the build's check of the fonts on folders of the test's own: a folder
# without them (or with an empty one) stops with one line that names each
# missing file and the set-up script that fetches them; a folder with all
# three passes, and the copy beside the program takes them.
#   fonts_check_test.sh path/to/cmake/fonts.cmake path/to/fonts
set -uo pipefail
check=$(realpath "$1")
fonts=$(realpath "$2")
setup=$(realpath "$(dirname "$check")/../scripts/setup.sh")
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED $1"; echo "$output" | sed 's/^/  | /'; failures=$((failures + 1)); }

# Runs the check on the folder; sets `output` and `status`.
check_folder() {
  output=$(cmake -DFOLDER="$1" ${2:+-DTO="$2"} -P "$check" 2>&1)
  status=$?
}

mkdir -p "$scratch/none"
check_folder "$scratch/none"
line="   fonts missing from $scratch/none: Nunito-Bold.ttf, LilitaOne-Regular.ttf, JetBrainsMono-Bold.ttf; $setup fetches them"
if [ "$status" -eq 0 ] || ! grep -qxF -- "$line" <<<"$output"; then fail "no fonts: not the one line"; fi

# One empty, one missing, one there: the two not there are named.
mkdir -p "$scratch/some"
: > "$scratch/some/Nunito-Bold.ttf"
cp "$fonts/LilitaOne-Regular.ttf" "$scratch/some/"
check_folder "$scratch/some"
line="   fonts missing from $scratch/some: Nunito-Bold.ttf, JetBrainsMono-Bold.ttf; $setup fetches them"
if [ "$status" -eq 0 ] || ! grep -qxF -- "$line" <<<"$output"; then fail "some fonts: not the one line"; fi

check_folder "$fonts" "$scratch/program/fonts"
if [ "$status" -ne 0 ] || [ -n "$output" ]; then fail "all fonts: the check stopped or spoke"; fi
for font in Nunito-Bold.ttf LilitaOne-Regular.ttf JetBrainsMono-Bold.ttf; do
  cmp -s "$fonts/$font" "$scratch/program/fonts/$font" || fail "all fonts: $font isn't copied"
done

[ "$failures" -eq 0 ] && echo "fonts check: all passed"
exit $((failures > 0))
