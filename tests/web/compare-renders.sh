#!/usr/bin/env bash
# Renders every score of tests/arm/scores with the PC's renderers and with
# the WebAssembly renderers under node, and requires the same bytes: the
# audio, every file the score wrote and what the renderers printed. Each
# comparison is tests/arm/compare-renders.sh's, which the ARM build runs in
# its tests; WebAssembly computes float as IEEE single precision does on the
# PC and Q20 as integers, so any difference is a defect.
#   tests/web/compare-renders.sh PC_BUILD WEB_BUILD [WORK_DIR]
# e.g. tests/web/compare-renders.sh build build-web   (after tools/web-build.sh)
# PC_BUILD/tools/synth-render-float and -fixed against
# WEB_BUILD/tools/synth-render-float.js and -fixed.js, in both number types.
# WORK_DIR (default WEB_BUILD/bit-identity) keeps each score's files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

[ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 PC_BUILD WEB_BUILD [WORK_DIR]" >&2; exit 2; }
pc_build=$(realpath "$1")
web_build=$(realpath "$2")
work=$(realpath -m "${3:-$web_build/bit-identity}")
command -v node >/dev/null || { echo "no node to run the WebAssembly renderers with" >&2; exit 1; }

mkdir -p "$work"
passed=0
failed=0
for flavour in float fixed; do
  pc=$pc_build/tools/synth-render-$flavour
  js=$web_build/tools/synth-render-$flavour.js
  for program in "$pc" "$js"; do
    [ -f "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
  done
  # The comparison starts a renderer as one program: this one runs the
  # module under node, with the arguments it is given.
  web=$work/synth-render-$flavour
  printf '#!/bin/sh\nexec node %q "$@"\n' "$js" > "$web"
  chmod +x "$web"
  for score in "$source_dir"/tests/arm/scores/*.score; do
    name=$(basename "$score" .score)
    if result=$(bash "$source_dir/tests/arm/compare-renders.sh" "$source_dir/tests/programs/fixtures" \
                  "$pc" "$web" "$score" "$work/$flavour-$name" 2>&1); then
      passed=$((passed + 1))
      echo "$flavour $name: $result"
    else
      failed=$((failed + 1))
      echo "$flavour $name: DIFFERENT"
      echo "$result" | sed 's/^/  /'
    fi
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
