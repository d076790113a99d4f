#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks to build and
# test the synthesizer. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl1.2-dev libpng-dev
  clang lld libclang-rt-dev  # libclang-rt-dev: libFuzzer, which clang only recommends
  xvfb xdotool x11-utils imagemagick
  sox
  librtmidi-dev jackd2
  lv2-dev sordi lilv-utils liblilv-dev jalv libsoxr-dev  # the LV2 plugin, its checks and hosts
  dpkg-dev file lintian desktop-file-utils appstream man-db
)

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
