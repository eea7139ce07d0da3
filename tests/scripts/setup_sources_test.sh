#!/usr/bin/env bash
# Runs the set-up script's source-entry search on crafted apt folders: each
# case writes files under a fresh root and names the URI the search must
# print for the release "bookworm" (empty: none).
#   setup_sources_test.sh path/to/setup.sh
set -uo pipefail
# shellcheck source=../../scripts/setup.sh
source "$1"
set +e

failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

put() {  # put RELATIVE-PATH TEXT
  mkdir -p "$(dirname "$root/$1")"
  printf '%s\n' "$2" > "$root/$1"
}

check() {  # check NAME EXPECTED-URI
  local got
  got=$(debian_source_uri "$root" bookworm)
  if [ "$got" != "$2" ]; then
    echo "FAILED $1: expected '$2', got '$got'"
    failures=$((failures + 1))
  else
    echo "ok $1"
  fi
}

fresh() { root="$work/$1"; mkdir -p "$root/etc/apt/sources.list.d"; }

fresh deb822-with-comments
put etc/apt/sources.list.d/debian.sources "Types: deb
# a snapshot of the archive
URIs: http://main.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://main.invalid/debian-security
Suites: bookworm-security
Components: main"
check deb822-with-comments http://main.invalid/debian

fresh deb822-release-in-a-later-stanza
put etc/apt/sources.list.d/debian.sources "Types: deb
URIs: http://security.invalid/debian-security
Suites: bookworm-security

Types: deb deb-src
URIs: cdrom:[Debian 12]/ http://second.invalid/debian
Suites: bookworm"
check deb822-release-in-a-later-stanza http://second.invalid/debian

fresh deb822-disabled-and-other-kinds
put etc/apt/sources.list.d/a.sources "Enabled: no
Types: deb
URIs: http://off.invalid/debian
Suites: bookworm

Types: rpm
URIs: http://rpm.invalid/debian
Suites: bookworm

Types: deb
URIs: cdrom:[Debian 12]/
Suites: bookworm"
put etc/apt/sources.list.d/b.sources "types:	deb-src
uris:	http://lower.invalid/debian
suites:	trixie	bookworm"
check deb822-disabled-and-other-kinds http://lower.invalid/debian

fresh deb822-continuation-lines
put etc/apt/sources.list.d/debian.sources "Types: deb
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 URIs: http://inside-the-key.invalid/debian
 .
 -----END PGP PUBLIC KEY BLOCK-----
URIs: http://keyed.invalid/debian
Suites: stable"
check deb822-continuation-lines http://keyed.invalid/debian

fresh one-line-entries
put etc/apt/sources.list "# deb http://commented.invalid/debian bookworm main
deb http://security.invalid/debian-security bookworm-security main
deb http://other.invalid/debian trixie main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://options.invalid/debian bookworm main contrib"
check one-line-entries http://options.invalid/debian

fresh one-line-stable-in-a-list-file
put etc/apt/sources.list "deb cdrom:[Debian 12]/ bookworm main"
put etc/apt/sources.list.d/mirror.list "deb-src [trusted=yes] http://stable.invalid/debian stable main   # the mirror"
check one-line-stable-in-a-list-file http://stable.invalid/debian

fresh deb822-before-one-line
put etc/apt/sources.list "deb http://one-line.invalid/debian bookworm main"
put etc/apt/sources.list.d/debian.sources "Types: deb
URIs: http://stanza.invalid/debian
Suites: bookworm"
check deb822-before-one-line http://stanza.invalid/debian

fresh none
put etc/apt/sources.list "deb http://other.invalid/debian bookworm-backports main"
put etc/apt/sources.list.d/debian.sources "Types: deb
URIs: http://other.invalid/debian
Suites: trixie"
check none ""

fresh empty
rmdir "$root/etc/apt/sources.list.d"
check empty ""

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
