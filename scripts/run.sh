#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release --target pellivar >/dev/null
exec "$root/build/release/src/startup/pellivar" "$@"
