#!/usr/bin/env bash
# Runs the run script's choice of game folder whole, as the script runs it,
# with the start-up's own answer (pvr-game-folder-choice) and stand-ins for
# the build, the program and the stand-in folder's writer: on a machine
# without the outside game it writes the stand-in folder once into the
# user's data folder and runs the program on it; a game folder given, in the
# settings or in Steam leaves it unmade; a path it can't use stops it with
# a reason. Nothing is written into the source tree.
#   run_test.sh path/to/run.sh path/to/pvr-game-folder-choice
set -uo pipefail
run=$(realpath "$1")
choice=$(realpath "$2")
source_tree=$(cd "$(dirname "$run")/.." && pwd)
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stamp=$scratch/stamp
touch "$stamp"

mkdir -p "$scratch/bin"
# The program: says how it was started.
cat > "$scratch/bin/pellivar" <<'FAKE'
#!/usr/bin/env bash
echo "pellivar $*"
FAKE
# The writer: the marker file the program recognises, and a count of its runs.
cat > "$scratch/bin/pvr-fixture-folder" <<'FAKE'
#!/usr/bin/env bash
echo run >> "$FAKE_SCRATCH/writes"
mkdir -p "$1" && echo "stand-in" > "$1/STAND-IN DATA.txt"
FAKE
chmod +x "$scratch/bin"/*

# Runs run_main in a shell of its own with a fresh HOME and the arguments;
# sets `output` and `status`. XDG_DATA_HOME is the caller's (unset by default).
run_main_with() {
  output=$(
    exec 2>&1
    export HOME=$scratch/home FAKE_SCRATCH=$scratch CHOICE=$choice
    # shellcheck source=../../scripts/run.sh
    source "$run"
    set -euo pipefail
    build_program() { :; }
    program=$scratch/bin/pellivar
    writer=$scratch/bin/pvr-fixture-folder
    choice=$CHOICE
    run_main "$@"
  )
  status=$?
}

fresh() { rm -rf "$scratch/home" "$scratch/writes" "$scratch/xdg"; mkdir -p "$scratch/home"; unset XDG_DATA_HOME; }
writes() { [ -f "$scratch/writes" ] && wc -l < "$scratch/writes" || echo 0; }
fail() { echo "FAILED $1"; echo "$output" | sed 's/^/  | /'; failures=$((failures + 1)); }

# A machine without the game: the folder is made once and the program runs on it.
fresh
standin=$scratch/home/.local/share/tandrel/pellivar/stand-in-game
run_main_with --fullscreen
if [ "$status" -ne 0 ]; then
  fail "stand-in: exit status $status"
elif ! grep -qxF "pellivar --game-dir $standin --fullscreen" <<< "$output"; then
  fail "stand-in: the program wasn't run on $standin"
elif ! grep -qF "runs on stand-in data" <<< "$output" || ! grep -qF "in $standin" <<< "$output"; then
  fail "stand-in: no word of the stand-in data and where it is"
elif [ ! -f "$standin/STAND-IN DATA.txt" ] || [ "$(writes)" -ne 1 ]; then
  fail "stand-in: the folder wasn't written once"
elif [ -n "$(find "$(dirname "$standin")" -name '.stand-in-game.*')" ]; then
  fail "stand-in: the scratch folder is left"
else
  echo "ok stand-in"
fi
run_main_with
if [ "$status" -ne 0 ] || [ "$(writes)" -ne 1 ] || ! grep -qxF "pellivar --game-dir $standin" <<< "$output"; then
  fail "second run: it didn't run on the folder as it was (writes: $(writes))"
else
  echo "ok second-run"
fi

# XDG_DATA_HOME chooses the data folder.
fresh
export XDG_DATA_HOME=$scratch/xdg
run_main_with
if [ "$status" -ne 0 ] || [ ! -f "$scratch/xdg/tandrel/pellivar/stand-in-game/STAND-IN DATA.txt" ] ||
   [ -e "$scratch/home/.local" ]; then
  fail "xdg: the folder isn't under XDG_DATA_HOME"
else
  echo "ok xdg"
fi

# A game folder the program finds itself: none is made or used.
game=$scratch/game
mkdir -p "$game/DATA/Gfx" && touch "$game/DATA/Gfx/Gfx.dir"
check_untouched() {  # check_untouched CASE EXPECTED-LINE
  if [ "$status" -ne 0 ]; then
    fail "$1: exit status $status"
  elif ! grep -qxF "$2" <<< "$output"; then
    fail "$1: the program wasn't run as given"
  elif [ "$(writes)" -ne 0 ] || [ -e "$scratch/home/.local/share/tandrel/pellivar/stand-in-game" ]; then
    fail "$1: the stand-in folder was made"
  else
    echo "ok $1"
  fi
}
fresh
run_main_with --game-dir "$game"
check_untouched game-dir "pellivar --game-dir $game"
fresh
run_main_with --game-dir="$game"
check_untouched game-dir-joined "pellivar --game-dir=$game"
fresh
mkdir -p "$scratch/home/.local/share/tandrel/pellivar"
printf '[game]\nfolder = "%s"\n' "$game" > "$scratch/home/.local/share/tandrel/pellivar/settings.toml"
run_main_with
check_untouched settings "pellivar "
fresh
mkdir -p "$scratch/home/.steam/steam/steamapps/common/The Game/DATA/Gfx"
touch "$scratch/home/.steam/steam/steamapps/common/The Game/DATA/Gfx/Gfx.dir"
printf '"AppState"\n{\n  "appid" "217200"\n  "installdir" "The Game"\n}\n' \
  > "$scratch/home/.steam/steam/steamapps/appmanifest_217200.acf"
run_main_with
check_untouched steam "pellivar "

# A settings file that doesn't read is the program's to move aside, not the
# question's: it stays as it is, and the stand-in folder is used.
fresh
settings=$scratch/home/.local/share/tandrel/pellivar/settings.toml
mkdir -p "$(dirname "$settings")"
printf '[game\nfolder = \n' > "$settings"
run_main_with
if [ "$status" -ne 0 ] || ! grep -qF "pellivar --game-dir $standin" <<< "$output"; then
  fail "bad-settings: the program wasn't run on the stand-in folder"
elif [ "$(printf '[game\nfolder = \n')" != "$(cat "$settings")" ] || ls "$settings".bad* >/dev/null 2>&1; then
  fail "bad-settings: the settings file was moved or changed"
else
  echo "ok bad-settings"
fi

# Paths it can't use: a reason, a non-zero status, the program not run.
check_stops() {  # check_stops CASE WORDS
  if [ "$status" -eq 0 ]; then
    fail "$1: exit status 0"
  elif grep -q '^pellivar' <<< "$output"; then
    fail "$1: the program ran"
  elif ! grep -qF "$2" <<< "$output"; then
    fail "$1: no reason given"
  elif [ "$(writes)" -ne 0 ]; then
    fail "$1: the writer ran"
  else
    echo "ok $1"
  fi
}
fresh
mkdir -p "$scratch/home/.local/share/tandrel/pellivar"
echo "mine" > "$scratch/home/.local/share/tandrel/pellivar/stand-in-game"
run_main_with
check_stops file "is a file, not the stand-in game folder"
fresh
mkdir -p "$scratch/home/.local/share/tandrel/pellivar/stand-in-game"
echo "mine" > "$scratch/home/.local/share/tandrel/pellivar/stand-in-game/notes.txt"
run_main_with
check_stops foreign-folder "holds no stand-in data"
fresh
echo "not a folder" > "$scratch/xdg"
export XDG_DATA_HOME=$scratch/xdg
run_main_with
check_stops unwritable "can't be written"
[ "$(cat "$scratch/xdg")" = "not a folder" ] || fail "unwritable: the file in its way changed"

# Nothing was written into the source tree.
written=$(find "$source_tree" \( -path "$source_tree/build" -o -path "$source_tree/.git" \) -prune -o -newer "$stamp" -print)
if [ -n "$written" ]; then
  output=$written
  fail "source tree: files were written"
else
  echo "ok source-tree"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
