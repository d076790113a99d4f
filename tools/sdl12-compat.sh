#!/usr/bin/env bash
# Lays out, beside a build, the SDL 1.2 that current distributions ship in
# place of the classic library: sdl12-compat, a layer over SDL2, from
# Debian's libsdl1.2-compat, with SDL2 (libsdl2-2.0-0) and those of SDL2's
# libraries that this machine lacks (Wayland's, libdecor, libsamplerate and
# the like). Prints the directories to give a program in LD_LIBRARY_PATH so
# that it runs on it; tools/run-tests.sh runs the end-to-end tests so.
#   tools/sdl12-compat.sh DIR
#
# Nothing is installed: the classic library stays the one the build links
# and the system loads. The packages are downloaded with apt-get download and
# unpacked with dpkg-deb -x into DIR, as tools/arm-sysroot.sh does for the
# ARM libraries. Which of SDL2's dependencies are missing is apt's answer to
# installing the two packages here (a simulation; nothing changes). Quick
# when DIR was laid out before; remove it to lay it out anew.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$(realpath -m "$1")
wanted=(libsdl1.2-compat libsdl2-2.0-0)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
update_lists() {
  if [ -n "$sudo" ] && ! command -v sudo >/dev/null 2>&1; then
    echo "need root (or sudo) to update apt's package lists" >&2
    exit 1
  fi
  $sudo apt-get update -qq
}

stamp=$dir/.synth-sdl12-compat
paths() {
  local sdl12 sdl2
  sdl12=$(find "$dir" -name 'libSDL-1.2.so.0' -printf '%h\n' | head -n 1)
  sdl2=$(find "$dir" -name 'libSDL2-2.0.so.0' -printf '%h\n' | head -n 1)
  if [ -z "$sdl12" ] || [ -z "$sdl2" ]; then
    echo "no sdl12-compat or SDL2 library in $dir" >&2
    exit 1
  fi
  echo "$sdl12:$sdl2"
}
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "wanted=${wanted[*]}" ]; then
  paths
  exit 0
fi

# The two packages and every package apt would install with them here. A
# machine set up from an image may have no package lists at all.
simulate() {
  apt-get -s -qq install --no-install-recommends "${wanted[@]}" 2>/dev/null | awk '/^Inst / {print $2}'
  [ "${PIPESTATUS[0]}" -eq 0 ]
}
if ! missing=$(simulate); then
  update_lists
  missing=$(simulate)
fi
mapfile -t packages < <(printf '%s\n' "${wanted[@]}" "$missing" | sed '/^$/d' | sort -u)

echo "Laying out sdl12-compat in $dir: ${packages[*]}" >&2
mkdir -p "$(dirname "$dir")"
work=$(mktemp -d "${dir%/}.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs" "$work/root"
download() {
  (cd "$work/debs" && apt-get -qq -o APT::Sandbox::User=root download "${packages[@]}" >/dev/null)
}
# Package lists older than the archive name versions it no longer has.
if ! download; then
  echo "Downloading failed; updating the package lists and trying again" >&2
  update_lists
  download
fi
for deb in "$work"/debs/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
done
rm -rf "$work"/root/usr/share/{doc,doc-base,man,info,lintian,locale,bug}

rm -rf "$dir"
mv "$work/root" "$dir"
echo "wanted=${wanted[*]}" > "$stamp"
paths
