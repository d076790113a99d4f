#!/usr/bin/env bash
# Instructions per sample of each benchmark patch, counted by callgrind:
# the difference between two render lengths, so that start-up cancels.
#   bench/callgrind-per-sample.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
short=44032   # 86 calls of 512
long=132096   # 258 calls of 512
count() {  # program patch samples [pcm16]
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
  rm -f "$out"
}
# "render" is the engine alone; "render+16-bit" adds the audio callback's
# conversion of every sample to signed 16-bit.
printf "%-8s %-16s %8s %14s\n" flavour patch render render+16-bit
for flavour in float fixed; do
  program="$build/bench/engine-render-count-$flavour"
  for patch in defaults bright-saw pulse-pwm-delay release-tail everything-on; do
    row=()
    for mode in "" pcm16; do
      a=$(count "$program" "$patch" $short $mode)
      b=$(count "$program" "$patch" $long $mode)
      row+=("$(echo "($b - $a) / ($long - $short)" | bc -l)")
    done
    printf "%-8s %-16s %8.1f %14.1f\n" "$flavour" "$patch" "${row[@]}"
  done
done
