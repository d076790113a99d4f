#!/usr/bin/env bash
# Prints, as Markdown tables, how loud synth-float and synth-fixed play one
# note at each position of the cutoff knob, and the filter coefficients the
# fixed engine multiplies with there (apps/filter-reach/filter_input_reach.cpp):
#   tools/cutoff-levels.sh [--build DIR] [--note N] [RESONANCE-KNOB ...]
#     --build DIR   the build tree with the renderers (default build)
#     --note N      the note both saws play (default 36, 65.4 Hz)
#     RESONANCE-KNOB  the resonance knob positions to measure (default 0 120)
# Each level is the RMS of one render from 0.1 s to 1 s (sox stats): the
# synth's defaults (two saws), volume knob 100, the resonance given, one
# filter (12 dB) or both (24 dB), the note held for a second.
# Exit status: 0 done; 1 a render failed; 2 bad usage or nothing to render with.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

build=$root/build
note=36
resonances=()
while [ $# -gt 0 ]; do
  case $1 in
    --help|-h) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --build) [ $# -ge 2 ] || { echo "cutoff-levels: --build needs a directory" >&2; exit 2; }; build=$2; shift ;;
    --note) [ $# -ge 2 ] || { echo "cutoff-levels: --note needs a note 0..95" >&2; exit 2; }; note=$2; shift ;;
    -*) echo "cutoff-levels: unknown option $1 (try --help)" >&2; exit 2 ;;
    *) resonances+=("$1") ;;
  esac
  shift
done
[ ${#resonances[@]} -gt 0 ] || resonances=(0 120)
[[ $note =~ ^[0-9]+$ ]] && [ "$note" -le 95 ] || { echo "cutoff-levels: $note is not a note 0..95" >&2; exit 2; }
for r in "${resonances[@]}"; do
  [[ $r =~ ^[0-9]+$ ]] && [ "$r" -le 127 ] || { echo "cutoff-levels: $r is not a resonance knob position 0..127" >&2; exit 2; }
done
for tool in synth-render-float synth-render-fixed synth-filter-reach; do
  [ -x "$build/tools/$tool" ] || { echo "cutoff-levels: no $build/tools/$tool (configure and build $build first)" >&2; exit 2; }
done
command -v sox >/dev/null || { echo "cutoff-levels: sox is missing (tools/setup-machine.sh installs it)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# level FLAVOUR CUTOFF RESONANCE SECOND-FILTER-PRESS: the RMS in dBFS, or "silent"
level() {
  printf 'defaults\n%sknob 37 100\nknob 34 %d\nknob 33 %d\nnoteon %d\nrender 44100\n' \
    "$4" "$3" "$2" "$note" > "$work/score"
  "$build/tools/synth-render-$1" --dir "$work" -o "$work/out.wav" "$work/score" ||
    { echo "cutoff-levels: synth-render-$1 failed" >&2; exit 1; }
  sox "$work/out.wav" -n trim 0.1 stats 2>&1 |
    awk '/^RMS lev dB/ { if ($4 == "-inf") print "silent"; else printf "%.1f\n", $4 }'
}

cutoffs=(0 8 16 20 24 28 32 36 40 44 48 52 56 60 64 72 80 96 112 127)
echo "Where the fixed filter's input coefficients reach (k1 = 2 k0 = 2 k2; below both, no input):"
echo
"$build/tools/synth-filter-reach" "${resonances[@]}"
for r in "${resonances[@]}"; do
  echo
  echo "Resonance knob $r, note $note, RMS in dBFS from 0.1 s, synth-float / synth-fixed:"
  echo
  echo "| cutoff knob | 12 dB | 24 dB | k0 k1 k2 fixed, in 2^-10 | the same in float | one section's DC gain, fixed against float |"
  echo "|---:|---|---|---|---|---|"
  for c in "${cutoffs[@]}"; do
    # One at a time, so that a failed render ends the script (set -e).
    f12=$(level float "$c" "$r" "")
    x12=$(level fixed "$c" "$r" "")
    f24=$(level float "$c" "$r" $'press 30\n')
    x24=$(level fixed "$c" "$r" $'press 30\n')
    at=$("$build/tools/synth-filter-reach" --at "$c" "$r")
    IFS='|' read -r shifted table gain <<< "$at"
    echo "| $c | $f12 / $x12 | $f24 / $x24 | ${shifted% } |${table% } |$gain |"
  done
done
