#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it with the arguments given.
# The build shows its progress; a failed build stops here with its errors.
#
# Started without --game-dir on a machine where the program finds no game
# folder of its own (none in its settings, no Steam copy), it runs on the
# stand-in game folder: data made by the project's own code (drawn shapes,
# the project's fonts, made sounds), written once into the user's data
# folder, ${XDG_DATA_HOME:-$HOME/.local/share}/tandrel/pellivar/stand-in-game,
# and left there for the next runs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
release=$root/build/release
program=$release/src/startup/pellivar
choice=$release/src/startup/pvr-game-folder-choice
writer=$release/tools/fixture-folder/pvr-fixture-folder

build_program() {
  "$root/scripts/setup.sh"
  echo "run: building pellivar"
  "$root/scripts/build.sh" release --target pellivar pvr-game-folder-choice pvr-fixture-folder
}

# The program's own folder of per-user data, where its settings live.
data_folder() { echo "${XDG_DATA_HOME:-$HOME/.local/share}/tandrel/pellivar"; }

# True when the arguments choose the game folder or ask the program only for
# its help or version.
chooses_itself() {
  local argument
  for argument in "$@"; do
    case "$argument" in
      --game-dir | --game-dir=* | --help | -h | --version) return 0 ;;
    esac
  done
  return 1
}

# Makes the stand-in game folder at the path unless it is there already; says
# why and fails when it can't be made or the path holds something else.
make_standin() {  # make_standin FOLDER
  local folder=$1 parent scratch
  parent=$(dirname "$folder")
  if [ -e "$folder" ] && [ ! -d "$folder" ]; then
    echo "run: $folder is a file, not the stand-in game folder; move it away and run again" >&2
    return 1
  fi
  if [ -d "$folder" ]; then
    if "$choice" --is-stand-in "$folder"; then return 0; fi
    echo "run: $folder holds no stand-in data; move it away and run again" >&2
    return 1
  fi
  if ! mkdir -p "$parent" 2>/dev/null || [ ! -d "$parent" ] || [ ! -w "$parent" ]; then
    echo "run: the data folder $parent can't be written, so the stand-in game folder can't be made there" >&2
    return 1
  fi
  # Written beside its place and moved there whole, so that a write cut
  # short never leaves half a folder to be taken for the stand-in data.
  if ! scratch=$(mktemp -d "$parent/.stand-in-game.XXXXXX" 2>/dev/null); then
    echo "run: the data folder $parent can't be written, so the stand-in game folder can't be made there" >&2
    return 1
  fi
  echo "run: writing the stand-in game folder to $folder"
  if ! "$writer" "$scratch" >/dev/null || ! mv -T "$scratch" "$folder"; then
    rm -rf "$scratch"
    echo "run: the stand-in game folder can't be written to $folder" >&2
    return 1
  fi
}

run_main() {
  build_program
  local folder answer
  if ! chooses_itself "$@"; then
    answer=$("$choice" "$(data_folder)/settings.toml")
    if [ "$answer" = stand-in ]; then
      folder="$(data_folder)/stand-in-game"
      make_standin "$folder" || exit 1
      echo "run: no game folder found, so pellivar runs on stand-in data (the project's own art, not the game's) in $folder"
      exec "$program" --game-dir "$folder" "$@"
    fi
  fi
  exec "$program" "$@"
}

# Sourced by its test, which replaces the build and the programs.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then run_main "$@"; fi
