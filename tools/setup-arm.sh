#!/usr/bin/env bash
# Installs, from Debian's packages, what the ARM build needs besides the
# normal build's packages (tools/setup-machine.sh): the armel cross compilers
# and user-mode QEMU to run the ARM tests; for the console's own processor
# (ARMv4T, tools/armv4t-build.sh) the bare-metal ARM compiler with its C++
# headers and GCC's source, from which the old-ABI libgcc and the console's
# libstdc++ are built, and uClibc-ng's source for the console's C library
# (tools/console-libc.sh; its own make, and patch for the fixes). The ARM
# libraries themselves (SDL and the rest) go into a private sysroot
# instead: tools/arm-sysroot.sh.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  gcc-arm-linux-gnueabi g++-arm-linux-gnueabi binutils-arm-linux-gnueabi
  qemu-user
  gcc-arm-none-eabi binutils-arm-none-eabi libstdc++-arm-none-eabi-dev libnewlib-arm-none-eabi
  gcc-arm-none-eabi-source uclibc-source
  make patch xz-utils
)

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
