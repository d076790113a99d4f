#!/usr/bin/env bash
# Installs, from Debian's packages, what the ARM build needs besides the
# normal build's packages (tools/setup-machine.sh): the armel cross compilers
# and user-mode QEMU to run the ARM tests. The ARM libraries themselves (SDL
# and the rest) go into a private sysroot instead: tools/arm-sysroot.sh.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  gcc-arm-linux-gnueabi g++-arm-linux-gnueabi binutils-arm-linux-gnueabi
  qemu-user
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
