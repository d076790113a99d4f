#!/usr/bin/env bash
# Instructions per sample of the offline renderers playing a score, as a user
# runs them (panel, engine, 16-bit conversion, WAV output): the difference
# between renders of 441,000 and 44,100 samples, so that start-up cancels.
#   bench/renderer-per-sample.sh [--arm] BUILD_DIR [SCORE]
#     without --arm: callgrind on this machine's renderers in BUILD_DIR/tools
#     with --arm:    the ARM renderers of a cross build in qemu-arm -cpu arm926,
#                    counted by the team's arm-insns tools (SYNTH_ARM_INSNS_DIR)
# SCORE defaults to bench/scores/everything-on.score. Prints one line per
# number type: "float 74.1" and "fixed 85.0".
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
arm=0
if [ "${1:-}" = --arm ]; then arm=1; shift; fi
[ $# -ge 1 ] || { echo "usage: $0 [--arm] BUILD_DIR [SCORE]" >&2; exit 2; }
build=$(cd "$1" && pwd)
score=${2:-$here/bench/scores/everything-on.score}
short=44100 long=441000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in $short $long; do
  { cat "$score"; echo "render $n"; } > "$work/score-$n"
done

if [ $arm -eq 1 ]; then
  tools=${SYNTH_ARM_INSNS_DIR:-}
  if [ -z "$tools" ]; then
    for candidate in "$here/../shared/tools/arm-insns" "$here/../../shared/tools/arm-insns" /work/shared/tools/arm-insns; do
      if [ -x "$candidate/count-insns.sh" ]; then tools=$(cd "$candidate" && pwd); break; fi
    done
  fi
  [ -n "$tools" ] || { echo "renderer-per-sample: no arm-insns tools (set SYNTH_ARM_INSNS_DIR)" >&2; exit 3; }
fi

count() {  # program samples
  if [ $arm -eq 1 ]; then
    QEMU_LD_PREFIX="$build/sysroot" "$tools/count-insns.sh" "$1" -o "$work/out.wav" "$work/score-$2" 2>&1 |
      sed -n 's/^insns: //p'
  else
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$1" -o "$work/out.wav" "$work/score-$2" \
      >/dev/null 2>&1
    callgrind_annotate "$work/callgrind.out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
  fi
}
for flavour in float fixed; do
  program="$build/tools/synth-render-$flavour"
  [ -x "$program" ] || { echo "renderer-per-sample: no $program" >&2; exit 1; }
  a=$(count "$program" $short)
  b=$(count "$program" $long)
  [ -n "$a" ] && [ -n "$b" ] || { echo "renderer-per-sample: no count for $flavour" >&2; exit 1; }
  awk -v f="$flavour" -v a="$a" -v b="$b" -v n=$((long - short)) 'BEGIN { printf "%s %.1f\n", f, (b - a) / n }'
done
