#!/usr/bin/env bash
# Runs the build's check of the fonts on folders of the test's own: a folder
# without them (or with an empty one) stops with one line that names each
# missing file and the set-up script that fetches them; a font file that
# isn't a whole font (an error page saved under its name, a download cut
# short) stops it with the file named, what is wrong with it and the same
# script; a folder with all three passes, and the copy beside the program
# takes them.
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

# Files under the fonts' names that aren't whole fonts, each beside the two
# others as they are: the line names it and what is wrong with it (the
# fault as a pattern: the size a font's tables take is the font's own).
escaped() { sed 's/[][().*+?^$|\\]/\\&/g' <<<"$1"; }
while IFS='|' read -r font case fault; do
  mkdir -p "$scratch/$case"
  cp "$fonts"/*.ttf "$scratch/$case/"
  case $case in
    page) printf '<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head></html>\n' > "$scratch/$case/$font" ;;
    cut) head -c 20000 "$fonts/$font" > "$scratch/$case/$font" ;;
    head) head -c 100 "$fonts/$font" > "$scratch/$case/$font" ;;
  esac
  check_folder "$scratch/$case"
  pattern="   $(escaped "fonts to fetch again into $scratch/$case: $font") \\($fault\\); $(escaped "$setup fetches them")"
  if [ "$status" -eq 0 ] || ! grep -qxE -- "$pattern" <<<"$output"; then fail "$case: not the one line"; fi
done <<'CASES'
Nunito-Bold.ttf|page|not a TrueType or OpenType font
LilitaOne-Regular.ttf|cut|cut short: 20000 bytes of the [0-9]+ its tables take
JetBrainsMono-Bold.ttf|head|cut short: 100 bytes, inside its table directory
CASES

check_folder "$fonts" "$scratch/program/fonts"
if [ "$status" -ne 0 ] || [ -n "$output" ]; then fail "all fonts: the check stopped or spoke"; fi
for font in Nunito-Bold.ttf LilitaOne-Regular.ttf JetBrainsMono-Bold.ttf; do
  cmp -s "$fonts/$font" "$scratch/program/fonts/$font" || fail "all fonts: $font isn't copied"
done

[ "$failures" -eq 0 ] && echo "fonts check: all passed"
exit $((failures > 0))
