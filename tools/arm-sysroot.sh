#!/usr/bin/env bash
# Lays out a private armel sysroot from Debian's packages: SDL 1.2, libpng,
# zlib and GoogleTest for linking the ARM build, and the run-time closure of
# those libraries (the C and C++ run-time included) for running it under
# qemu-arm -L.
#   tools/arm-sysroot.sh DIR
#
# Nothing is installed as armel on this machine. Installing libsdl1.2-dev:armel
# through dpkg fails whenever a host library carries a newer security version
# than the armel archive (multi-arch packages must match versions), so the
# closure is resolved against an empty dpkg status, downloaded, and unpacked
# with dpkg-deb -x. Absolute symbolic links are made relative so that they
# point inside DIR. Quick when DIR already holds the same package set.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$1
arch=armel

# Libraries the ARM programs and tests run with; apt resolves what they need.
runtime=(libsdl1.2debian libstdc++6 libpng16-16 zlib1g)
# Headers, link libraries and CMake files, taken without their dependencies
# (those would drag in the development closure of X11, PulseAudio, ...).
development=(libsdl1.2-dev libpng-dev zlib1g-dev libgtest-dev)

wanted="arch=$arch runtime=${runtime[*]} development=${development[*]}"
stamp=$dir/.synth-sysroot
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "need root (or sudo) to add the $arch architecture" >&2; exit 1; }
  sudo="sudo"
fi

# apt must know the armel archive; this only adds its package lists.
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  echo "Adding the $arch architecture to apt's package lists" >&2
  $sudo dpkg --add-architecture "$arch"
  $sudo apt-get update -qq
elif ! apt-cache show "libsdl1.2debian:$arch" >/dev/null 2>&1; then
  $sudo apt-get update -qq
fi

echo "Laying out the $arch sysroot in $dir" >&2
mkdir -p "$(dirname "$dir")"
work=$(mktemp -d "${dir%/}.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debs/partial" "$work/root"
: > "$work/status"

# The packages apt would install on a machine that had nothing: the whole
# run-time closure, whatever the host has installed.
apt_private=(-o "Dir::State::Status=$work/status" -o "Dir::Cache::Archives=$work/debs"
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
download() {
  apt-get -qq "${apt_private[@]}" --download-only --no-install-recommends -y install \
    "${runtime[@]/%/:$arch}" >/dev/null &&
  (cd "$work/debs" && apt-get -qq -o APT::Sandbox::User=root download "${development[@]/%/:$arch}" >/dev/null)
}
# Package lists older than the archive name versions it no longer has.
if ! download; then
  echo "Downloading failed; updating the package lists and trying again" >&2
  $sudo apt-get update -qq
  download
fi

count=0
for deb in "$work"/debs/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
  count=$((count + 1))
done

# Documentation is of no use to a build.
rm -rf "$work"/root/usr/share/{doc,doc-base,man,info,lintian,locale,bug,gdb}

# /usr/lib/arm-linux-gnueabi/libz.so -> /lib/arm-linux-gnueabi/libz.so.1 and
# the like would point into the host's own tree.
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  ln -sfr "$work/root$target" "$link"
done < <(find "$work/root" -type l -lname '/*' -print0)

rm -rf "$dir"
mv "$work/root" "$dir"
echo "$wanted" > "$stamp"
echo "Sysroot ready: $count packages, $(du -sh "$dir" | cut -f1)" >&2
