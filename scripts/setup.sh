#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine.
# Safe to run again: each step is skipped when what it makes is already there.
# Sourcing the file defines its functions without running anything (the
# script's tests do that).
set -euo pipefail
setup_script=$(realpath "${BASH_SOURCE[0]}")

packages=(
  build-essential cmake ninja-build pkg-config ccache git xz-utils patch lld
  libspdlog-dev libfmt-dev libtomlplusplus-dev libcxxopts-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libfreetype-dev libharfbuzz-dev libjpeg-dev libpng-dev
  # the interface toolkit's fonts
  fonts-jetbrains-mono
  glslang-tools spirv-tools spirv-cross
  xvfb xauth mesa-vulkan-drivers libvulkan-dev
  # what SDL3 is built against: X11, Wayland (with window decorations), sound
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev
  libxfixes-dev libxtst-dev libxkbcommon-dev libasound2-dev libpulse-dev
  libwayland-dev wayland-protocols libdecor-0-dev
  libdbus-1-dev libudev-dev libegl-dev libgl-dev
  # the WormNET tests' IRC daemons and the real IRC client one of them drives
  ngircd inspircd ii
  # what SDL shows message boxes and folder dialogs through, where it is
  # installed: the tests run the program with it and without it
  zenity
  # a window manager, for the tests of the window as a desktop frames it
  # (its frame, its full screen left and entered)
  openbox
)

# The SDL versions the program is built and tested with: SDL3 3.2.10 or a
# later 3.2 release, and SDL3_image of the same 3.2 series.
sdl_min=3.2.10
sdl_image_min=3.2.0
sdl_max=3.2.999
pkg_config_path=/usr/local/lib/pkgconfig:/usr/local/lib/x86_64-linux-gnu/pkgconfig:${PKG_CONFIG_PATH:-}

# Runs a command as root: directly when root, else through sudo. Without
# sudo it says what to run as root instead and stops.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup: this step needs root, and there is no sudo here: run $setup_script as root" >&2
    echo "setup: (the step was: $*)" >&2
    exit 1
  fi
}

# Prints the URI of the first Debian archive entry for the release (by its
# code name, or as "stable") that the apt configuration under the root
# folder holds: deb822 stanzas of etc/apt/sources.list.d/*.sources first,
# then one-line entries of etc/apt/sources.list and
# etc/apt/sources.list.d/*.list ("[options]" allowed). Only "deb" and
# "deb-src" entries of the release itself count (not its security or update
# suites); stanzas with "Enabled: no" and commented lines don't. Prints
# nothing when there is none.
#   debian_source_uri ROOT RELEASE
debian_source_uri() {
  local root=$1 release=$2 file uri
  for file in "$root"/etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    uri=$(awk -v rel="$release" '
      function flush() {
        if (u != "" && enabled && has_type && (index(s, " " rel " ") > 0 || index(s, " stable ") > 0)) {
          print u; found = 1; exit
        }
        u = ""; s = ""; enabled = 1; has_type = 0
      }
      BEGIN { enabled = 1 }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      # A line that starts with a blank goes on the value above (an
      # embedded key of Signed-By, say): it names no field.
      /^[ \t]/ { next }
      {
        line = $0
        key = tolower(line); sub(/:.*/, "", key)
        value = line; sub(/^[^:]*:[ \t]*/, "", value)
        if (key == "uris") {
          n = split(value, parts, /[ \t]+/)
          for (i = 1; i <= n; i++) if (parts[i] ~ /:\/\//) { u = parts[i]; break }
        } else if (key == "suites") {
          s = " " value " "; gsub(/\t/, " ", s)
        } else if (key == "types") {
          n = split(value, parts, /[ \t]+/)
          for (i = 1; i <= n; i++) if (parts[i] == "deb" || parts[i] == "deb-src") has_type = 1
        } else if (key == "enabled") {
          if (tolower(value) ~ /^(no|false|0)/) enabled = 0
        }
      }
      END { if (!found) flush() }' "$file")
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  for file in "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    uri=$(awk -v rel="$release" '
      {
        line = $0
        sub(/#.*/, "", line)
        # The options in brackets may hold spaces: they go first.
        gsub(/\[[^]]*\]/, " ", line)
        n = split(line, f, /[ \t]+/)
        j = 0
        for (i = 1; i <= n; i++) if (f[i] != "") w[++j] = f[i]
        if (j >= 3 && (w[1] == "deb" || w[1] == "deb-src") && w[2] ~ /:\/\// && (w[3] == rel || w[3] == "stable")) {
          print w[2]; exit
        }
      }' "$file")
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
}

have_sdl3() {
  PKG_CONFIG_PATH=$pkg_config_path pkg-config --atleast-version=$sdl_min --max-version=$sdl_max sdl3 &&
    PKG_CONFIG_PATH=$pkg_config_path pkg-config --atleast-version=$sdl_image_min --max-version=$sdl_max sdl3-image
}

sdl_versions() {
  echo "SDL3 $(PKG_CONFIG_PATH=$pkg_config_path pkg-config --modversion sdl3 2>/dev/null || echo none)" \
    "and SDL3_image $(PKG_CONFIG_PATH=$pkg_config_path pkg-config --modversion sdl3-image 2>/dev/null || echo none)"
}

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    case "$p" in \#*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# SDL3 and SDL3_image are not packaged for Debian 12: build them from the
# source packages of the next Debian release. The source entry is derived
# from this machine's own Debian entry, so no host is written down here.
build_sdl() {
  local work release next uri
  work=$(mktemp -d)
  chmod 755 "$work"
  # The folder goes when the script ends, however it ends. The trap holds the
  # folder's name itself: the variable is local and gone by then.
  trap "rm -rf $(printf '%q' "$work")" EXIT
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  next=trixie
  uri=$(debian_source_uri / "$release")
  if [ -z "$uri" ]; then
    echo "setup: SDL3 can't be fetched: /etc/apt has no Debian archive entry for $release (or \"stable\")" >&2
    echo "setup: add one (a \"deb URI $release main\" line in /etc/apt/sources.list, or a stanza with" \
      "\"Suites: $release\" in /etc/apt/sources.list.d/debian.sources) and run this again" >&2
    exit 1
  fi

  mkdir -p "$work/lists/partial" "$work/src"
  cat > "$work/next.sources" <<SRC
Types: deb-src
URIs: $uri
Suites: $next
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  local apt_opts=(-o "Dir::Etc::sourcelist=$work/next.sources" -o "Dir::Etc::sourceparts=-"
                  -o "Dir::State::Lists=$work/lists" -o "APT::Get::List-Cleanup=0")
  echo "setup: building SDL3 and SDL3_image from the $next source packages (found: $(sdl_versions))"
  as_root apt-get "${apt_opts[@]}" update -qq
  (cd "$work/src" && as_root apt-get "${apt_opts[@]}" source --download-only -qq libsdl3 libsdl3-image)
  as_root chown -R "$(id -u):$(id -g)" "$work/src"

  local jobs
  jobs=$(nproc)
  build_one() {  # $1: source package, $2...: extra CMake options
    local pkg=$1; shift
    local dir="$work/src/$pkg" patch
    mkdir -p "$dir"
    tar -xf "$work"/src/"${pkg}"_*.orig.tar.* -C "$dir" --strip-components=1
    tar -xf "$work"/src/"${pkg}"_*.debian.tar.* -C "$dir"
    if [ -f "$dir/debian/patches/series" ]; then
      while read -r patch _; do
        case "$patch" in ''|\#*) continue ;; esac
        patch -d "$dir" -p1 -s < "$dir/debian/patches/$patch"
      done < "$dir/debian/patches/series"
    fi
    cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_PREFIX_PATH=/usr/local "$@" >/dev/null
    cmake --build "$dir/build" -j "$jobs" >/dev/null
    as_root cmake --install "$dir/build" >/dev/null
  }
  # Wayland with its window decorations beside X11, so that the window also
  # opens in a Wayland session.
  build_one libsdl3 -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_SHARED=ON -DSDL_STATIC=OFF \
    -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_LIBDECOR=ON
  build_one libsdl3-image -DSDLIMAGE_VENDORED=OFF -DSDLIMAGE_BACKEND_STB=OFF \
    -DSDLIMAGE_AVIF=OFF -DSDLIMAGE_JXL=OFF -DSDLIMAGE_TIF=OFF -DSDLIMAGE_WEBP=OFF \
    -DSDLIMAGE_SAMPLES=OFF -DSDLIMAGE_TESTS=OFF
  as_root ldconfig
  if ! have_sdl3; then
    echo "setup: SDL was built, but pkg-config finds $(sdl_versions), not the 3.2 series from $sdl_min" >&2
    exit 1
  fi
  echo "setup: $(sdl_versions) built and installed in /usr/local"
}

# The fonts of the interface pages and of the toolkit's tests, in fonts/ (never
# committed): two from fixed versions of registry packages, checked by their
# digests, one from Debian's package.
fetch_font() {  # $1 package@version, $2 file inside the package, $3 name in fonts/, $4 SHA-256
  local fonts=$1; shift
  if [ -s "$fonts/$3" ] && echo "$4  $fonts/$3" | sha256sum -c --status; then return 0; fi
  local tmp
  tmp=$(mktemp -d)
  (cd "$tmp" && npm pack --silent "$1" >/dev/null)
  tar -xzf "$tmp"/*.tgz -C "$tmp" "package/$2"
  if ! echo "$4  $tmp/package/$2" | sha256sum -c --status; then
    rm -rf "$tmp"
    echo "setup: $2 of $1 isn't the font expected" >&2
    exit 1
  fi
  cp "$tmp/package/$2" "$fonts/$3"
  rm -rf "$tmp"
}

install_fonts() {
  if ! command -v npm >/dev/null; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
  fi
  local fonts
  fonts="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/fonts"
  mkdir -p "$fonts"
  fetch_font "$fonts" @expo-google-fonts/nunito@0.4.2 700Bold/Nunito_700Bold.ttf Nunito-Bold.ttf \
    ad443e47990c5fc4b263693b3018b7807868263b8c42ccb1115e030158931960
  fetch_font "$fonts" @expo-google-fonts/lilita-one@0.4.1 400Regular/LilitaOne_400Regular.ttf LilitaOne-Regular.ttf \
    4444c23631884f411aa7f2fee35061b1756a9927940c62d2a5572acf470b3ffa
  # Copied again when it isn't Debian's (a damaged copy, say).
  local mono=/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf
  cmp -s "$mono" "$fonts/JetBrainsMono-Bold.ttf" || cp "$mono" "$fonts/"
}

# Installing ngircd or inspircd starts a system IRC server where an init
# system runs services. The tests start their own daemons on ports the system
# gives and never use the system ones: they are stopped and kept from
# starting again.
disable_irc_services() {
  local service
  for service in ngircd inspircd; do
    if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
      if systemctl is-enabled --quiet "$service" 2>/dev/null || systemctl is-active --quiet "$service" 2>/dev/null; then
        as_root systemctl disable --now "$service" >/dev/null 2>&1 || true
      fi
    elif [ -x "/etc/init.d/$service" ] && command -v update-rc.d >/dev/null; then
      as_root update-rc.d "$service" disable >/dev/null 2>&1 || true
      if command -v service >/dev/null && service "$service" status >/dev/null 2>&1; then
        as_root service "$service" stop >/dev/null 2>&1 || true
      fi
    fi
  done
}

main() {
  install_packages
  disable_irc_services
  install_fonts
  have_sdl3 || build_sdl
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
