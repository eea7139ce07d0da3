#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine.
# Safe to run again: each step is skipped when what it makes is already there.
set -euo pipefail

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

packages=(
  build-essential cmake ninja-build pkg-config ccache git xz-utils patch
  libspdlog-dev libfmt-dev libtomlplusplus-dev libcxxopts-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libfreetype-dev libharfbuzz-dev libjpeg-dev libpng-dev
  # the interface toolkit's fonts
  fonts-jetbrains-mono
  glslang-tools spirv-cross
  xvfb xauth mesa-vulkan-drivers libvulkan-dev
  # what SDL3 is built against
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev
  libxfixes-dev libxtst-dev libxkbcommon-dev libasound2-dev libpulse-dev
  libdbus-1-dev libudev-dev libegl-dev libgl-dev
)

missing=()
for p in "${packages[@]}"; do
  case "$p" in \#*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The fonts of the interface pages and of the toolkit's tests, in fonts/ (never
# committed): two from fixed versions of registry packages, checked by their
# digests, one from Debian's package.
if ! command -v npm >/dev/null; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
fi
fonts="$(cd "$(dirname "$0")/.." && pwd)/fonts"
mkdir -p "$fonts"
fetch_font() {  # $1 package@version, $2 file inside the package, $3 name in fonts/, $4 SHA-256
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
fetch_font @expo-google-fonts/nunito@0.4.2 700Bold/Nunito_700Bold.ttf Nunito-Bold.ttf \
  ad443e47990c5fc4b263693b3018b7807868263b8c42ccb1115e030158931960
fetch_font @expo-google-fonts/lilita-one@0.4.1 400Regular/LilitaOne_400Regular.ttf LilitaOne-Regular.ttf \
  4444c23631884f411aa7f2fee35061b1756a9927940c62d2a5572acf470b3ffa
[ -s "$fonts/JetBrainsMono-Bold.ttf" ] || cp /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf "$fonts/"

have_sdl3() {
  PKG_CONFIG_PATH=/usr/local/lib/pkgconfig:/usr/local/lib/x86_64-linux-gnu/pkgconfig:${PKG_CONFIG_PATH:-} \
    pkg-config --atleast-version=3.2.0 sdl3 && \
  PKG_CONFIG_PATH=/usr/local/lib/pkgconfig:/usr/local/lib/x86_64-linux-gnu/pkgconfig:${PKG_CONFIG_PATH:-} \
    pkg-config --atleast-version=3.2.0 sdl3-image
}

if have_sdl3; then
  exit 0
fi

# SDL3 and SDL3_image are not packaged for Debian 12: build them from the
# source packages of the next Debian release. The source entry is derived
# from this machine's own Debian entry, so no host is written down here.
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
case "$release" in
  bookworm) next=trixie ;;
  *) next=trixie ;;
esac

uri=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  # deb822 stanzas: take the URI of the stanza whose suites name the release
  # itself (not its security or update suites).
  uri=$(awk -v rel="$release" '
    BEGIN { RS=""; FS="\n" }
    {
      u=""; s=""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, a, " "); u = a[1] }
        if ($i ~ /^Suites:/) { sub(/^Suites:[ \t]*/, "", $i); s = " " $i " " }
      }
      if (u != "" && index(s, " " rel " ") > 0) { print u; exit }
    }' "$f")
  [ -n "$uri" ] && break
done
if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
  uri=$(awk -v rel="$release" '$1 == "deb" && $3 == rel { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' /etc/apt/sources.list)
fi
if [ -z "$uri" ]; then
  echo "setup: no Debian source entry for $release in /etc/apt; SDL3 can't be fetched" >&2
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
apt_opts=(-o "Dir::Etc::sourcelist=$work/next.sources" -o "Dir::Etc::sourceparts=-"
          -o "Dir::State::Lists=$work/lists" -o "APT::Get::List-Cleanup=0")
echo "setup: building SDL3 and SDL3_image from the $next source packages"
as_root apt-get "${apt_opts[@]}" update -qq
(cd "$work/src" && as_root apt-get "${apt_opts[@]}" source --download-only -qq libsdl3 libsdl3-image)
as_root chown -R "$(id -u):$(id -g)" "$work/src"

jobs=$(nproc)
build_one() {  # $1: source package, $2...: extra CMake options
  local pkg=$1; shift
  local dir="$work/src/$pkg"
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
build_one libsdl3 -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_SHARED=ON -DSDL_STATIC=OFF
build_one libsdl3-image -DSDLIMAGE_VENDORED=OFF -DSDLIMAGE_BACKEND_STB=OFF \
  -DSDLIMAGE_AVIF=OFF -DSDLIMAGE_JXL=OFF -DSDLIMAGE_TIF=OFF -DSDLIMAGE_WEBP=OFF \
  -DSDLIMAGE_SAMPLES=OFF -DSDLIMAGE_TESTS=OFF
as_root ldconfig
have_sdl3 || { echo "setup: SDL3 was built but pkg-config does not find it" >&2; exit 1; }
echo "setup: SDL3 $(PKG_CONFIG_PATH=/usr/local/lib/pkgconfig pkg-config --modversion sdl3) installed"
