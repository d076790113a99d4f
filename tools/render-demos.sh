#!/usr/bin/env bash
# Renders the demo of each factory program (presets/demos/NN-name.score:
# the program selected, then a short phrase) from the build's bank, as a
# WAV file and a spectrogram PNG of it (sox), into OUTDIR.
#   tools/render-demos.sh [--build DIR] [--fixed] [OUTDIR]
#     --build DIR   the build tree with the renderers and the bank (default build)
#     --fixed       synth-fixed's renderer and bank instead of synth-float's
#     OUTDIR        where the files go (default DIR/demos); made when missing
# Progress and messages go to standard error. Exit status: 0 done; 1 a
# demo or its picture could not be made; 2 bad usage or nothing to render
# with.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

usage() {
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
}
build=$root/build
flavour=float
out=""
while [ $# -gt 0 ]; do
  case $1 in
    --help|-h) usage; exit 0 ;;
    --build) [ $# -ge 2 ] || { echo "render-demos: --build needs a directory" >&2; exit 2; }; build=$2; shift ;;
    --fixed) flavour=fixed ;;
    -*) echo "render-demos: unknown option $1 (try --help)" >&2; exit 2 ;;
    *) [ -z "$out" ] || { echo "render-demos: one output directory only (try --help)" >&2; exit 2; }; out=$1 ;;
  esac
  shift
done
[ -n "$out" ] || out=$build/demos

renderer=$build/tools/synth-render-$flavour
bank=$build/presets/$flavour
if [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" --target "synth-render-$flavour" factory-bank >/dev/null ||
    { echo "render-demos: the build of $build failed" >&2; exit 1; }
fi
[ -x "$renderer" ] || { echo "render-demos: no renderer $renderer (configure and build $build first)" >&2; exit 2; }
[ -f "$bank/PRG00.QRB" ] || { echo "render-demos: no factory bank in $bank (build the target factory-bank)" >&2; exit 2; }
command -v sox >/dev/null || { echo "render-demos: sox is missing (tools/setup-machine.sh installs it)" >&2; exit 2; }
mkdir -p "$out" || exit 1

scores=("$root"/presets/demos/[0-9][0-9]-*.score)
count=${#scores[@]}
i=0
for score in "${scores[@]}"; do
  i=$((i + 1))
  name=$(basename "$score" .score)
  title=$(sed -n '1s/^# Demo of \([^:]*\):.*/\1/p' "$score")
  echo "render-demos: $i/$count $name" >&2
  "$renderer" --dir "$bank" -o "$out/$name.wav" "$score" ||
    { echo "render-demos: could not render $score" >&2; exit 1; }
  sox "$out/$name.wav" -n spectrogram -t "${title:-$name} (synth-$flavour)" -o "$out/$name.png" ||
    { echo "render-demos: could not draw the spectrogram of $out/$name.wav" >&2; exit 1; }
done
echo "render-demos: $count demos in $out" >&2
