#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it with the arguments given.
# The build shows its progress; a failed build stops here with its errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
echo "run: building pellivar"
"$root/scripts/build.sh" release --target pellivar
exec "$root/build/release/src/startup/pellivar" "$@"
