#!/usr/bin/env bash
# Runs the set-up script's build of SDL3 and SDL3_image whole, as the script
# runs it (in a shell of its own, under set -euo pipefail), with stand-ins for
# what fetches, builds and installs: a fake apt-get hands out two small source
# packages, whose Debian patch brings their pkg-config files to the version
# the script asks for, and a fake cmake "installs" those files into a scratch
# folder that pkg-config is pointed at. The build must end well and say so,
# a failing step must stop it, and its temporary folder must be gone either
# way.
#   setup_sdl_test.sh path/to/setup.sh
set -uo pipefail
setup=$1
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A source package: the upstream tarball holds a pkg-config file of version
# 3.2.9; the Debian tarball's patch series (with a comment and a blank line,
# which the script skips) turns it into 3.2.10.
make_package() {  # make_package PACKAGE PKG-CONFIG-NAME
  local pkg=$1 pc=$2 dir="$scratch/make/$1"
  mkdir -p "$dir/a" "$dir/b" "$dir/orig/$pkg-3.2.10" "$dir/deb/debian/patches"
  printf 'Name: %s\nDescription: stand-in\nVersion: 3.2.9\n' "$pc" > "$dir/a/$pc.pc"
  printf 'Name: %s\nDescription: stand-in\nVersion: 3.2.10\n' "$pc" > "$dir/b/$pc.pc"
  cp "$dir/a/$pc.pc" "$dir/orig/$pkg-3.2.10/"
  (cd "$dir" && diff -u "a/$pc.pc" "b/$pc.pc") > "$dir/deb/debian/patches/version.patch"
  printf '# from upstream\n\nversion.patch\n' > "$dir/deb/debian/patches/series"
  mkdir -p "$scratch/packages"
  tar -cJf "$scratch/packages/${pkg}_3.2.10+ds.orig.tar.xz" -C "$dir/orig" "$pkg-3.2.10"
  tar -cJf "$scratch/packages/${pkg}_3.2.10+ds-1.debian.tar.xz" -C "$dir/deb" debian
}
make_package libsdl3 sdl3
make_package libsdl3-image sdl3-image

mkdir -p "$scratch/bin"
# apt-get: "update" keeps the source list it was given; "source" puts the
# packages in the current folder. FAKE_FAIL names a command that fails.
cat > "$scratch/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
command= sources=
while [ $# -gt 0 ]; do
  case "$1" in
    -o) case "$2" in Dir::Etc::sourcelist=*) sources=${2#*=} ;; esac; shift 2 ;;
    -*) shift ;;
    *) [ -n "$command" ] || command=$1; shift ;;
  esac
done
[ "$command" != "${FAKE_FAIL:-}" ] || exit 100
case "$command" in
  update) cp "$sources" "$FAKE_SCRATCH/given.sources" ;;
  source) cp "$FAKE_SCRATCH"/packages/*.tar.xz . ;;
  *) exit 100 ;;
esac
FAKE
# cmake: configuring makes the build folder; installing copies the source
# folder's pkg-config file into the scratch prefix.
cat > "$scratch/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
case "$1" in
  -S) mkdir -p "$4" ;;
  --build) ;;
  --install) mkdir -p "$FAKE_SCRATCH/prefix" && cp "$2"/../*.pc "$FAKE_SCRATCH/prefix/" ;;
  *) exit 1 ;;
esac
FAKE
printf '#!/bin/sh\n' > "$scratch/bin/ldconfig"
chmod +x "$scratch/bin"/*

# Runs build_sdl in a shell of its own, with a fresh TMPDIR; sets `output`
# and `status`.
run_build_sdl() {
  rm -rf "$scratch/tmp" "$scratch/prefix" "$scratch/given.sources"
  mkdir -p "$scratch/tmp"
  output=$(
    exec 2>&1
    export PATH="$scratch/bin:$PATH" TMPDIR="$scratch/tmp" FAKE_SCRATCH="$scratch"
    # pkg-config looks in the scratch prefix alone, not in the machine's.
    export PKG_CONFIG_LIBDIR="$scratch/prefix"
    # shellcheck source=../../scripts/setup.sh
    source "$setup"
    set -euo pipefail
    # Root's commands run as they stand (never through sudo, which would find
    # the machine's own apt-get), and the machine's apt configuration is left
    # to the tests of the source-entry search.
    as_root() { "$@"; }
    debian_source_uri() { echo http://archive.invalid/debian; }
    pkg_config_path=$scratch/prefix
    build_sdl
  )
  status=$?
}

fail() { echo "FAILED $1"; echo "$output" | sed 's/^/  | /'; failures=$((failures + 1)); }

check_tmp_gone() {  # check_tmp_gone CASE
  if [ -n "$(ls -A "$scratch/tmp")" ]; then fail "$1: the temporary folder is left: $(ls -A "$scratch/tmp")"; fi
}

# The whole build, from the source list to the versions check.
run_build_sdl
if [ "$status" -ne 0 ]; then
  fail "builds: exit status $status"
elif ! grep -q '(found: SDL3 none and SDL3_image none)$' <<< "$output" ||
     ! grep -qx 'setup: SDL3 3.2.10 and SDL3_image 3.2.10 built and installed in /usr/local' <<< "$output"; then
  fail "builds: no report of the versions found and built"
elif ! grep -qx 'URIs: http://archive.invalid/debian' "$scratch/given.sources" ||
     ! grep -qx 'Suites: trixie' "$scratch/given.sources" ||
     ! grep -qx 'Types: deb-src' "$scratch/given.sources"; then
  fail "builds: apt-get was given the source list: $(cat "$scratch/given.sources")"
else
  echo "ok builds"
fi
check_tmp_gone builds

# A step that fails stops the build, and the folder still goes.
for step in update source; do
  FAKE_FAIL=$step run_build_sdl
  if [ "$status" -eq 0 ]; then
    fail "fails-at-$step: exit status 0"
  elif [ -e "$scratch/prefix" ]; then
    fail "fails-at-$step: went on to install"
  else
    echo "ok fails-at-$step"
  fi
  check_tmp_gone "fails-at-$step"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
