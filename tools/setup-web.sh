#!/usr/bin/env bash
# Installs, from Debian's packages, what the browser build needs besides the
# normal build's packages (tools/setup-machine.sh): emscripten, which brings
# its C and C++ libraries, its SDL 1.2 layer and binaryen along, and, for the
# browser tests (tests/web/run-browser-tests.sh), Chromium and npm, which
# installs their one node package. It is not in the normal set-up: it is
# some 110 MB to fetch and 840 MB on disk for emscripten alone, which only
# tools/web-build.sh needs. Quiet and quick when it is already there.
set -euo pipefail

# python3: the static server of tools/web-serve.sh; brotli and gzip (always
# there): the page's files precompressed, as that server sends them.
packages=(emscripten chromium python3 brotli)
# A node that comes with its own npm (as NodeSource's does) needs no
# package for it, and Debian's npm would not install beside that node.
command -v npm >/dev/null 2>&1 || packages+=(npm)
exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
