#!/usr/bin/env bash
# Installs, from Debian's packages, what the browser build needs besides the
# normal build's packages (tools/setup-machine.sh): emscripten, which brings
# its C and C++ libraries, its SDL 1.2 layer and binaryen along. It is not in
# the normal set-up: it is some 110 MB to fetch and 840 MB on disk, which
# only tools/web-build.sh needs. Quiet and quick when it is already there.
set -euo pipefail

exec "$(dirname "$0")/install-packages.sh" emscripten
