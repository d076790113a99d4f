#!/usr/bin/env bash
# Sets up the machine, builds synth-float and starts it. The program slots
# PRG00.QRB .. PRG15.QRB are read and written in the directory this script
# is run from; a directory without any slot file first gets the factory
# bank (tools/install-bank.sh), and slots already there are never replaced.
set -euo pipefail
here=$PWD
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
tools/setup-machine.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target synth-float factory-bank
tools/install-bank.sh "$here" build/presets/float
cd "$here"
exec "$root/build/shell/synth-float"
