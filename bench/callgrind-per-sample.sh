#!/usr/bin/env bash
# Instructions per sample of each benchmark patch, counted by callgrind:
# the difference between two render lengths, so that start-up cancels.
#   bench/callgrind-per-sample.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
short=44032   # 86 calls of 512
long=132096   # 258 calls of 512
count() {  # program patch samples
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$1" "$2" "$3" >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
  rm -f "$out"
}
printf "%-8s %-16s %s\n" flavour patch insns/sample
for flavour in float fixed; do
  program="$build/bench/engine-render-count-$flavour"
  for patch in defaults bright-saw pulse-pwm-delay release-tail everything-on; do
    a=$(count "$program" "$patch" $short)
    b=$(count "$program" "$patch" $long)
    printf "%-8s %-16s %.1f\n" "$flavour" "$patch" "$(echo "($b - $a) / ($long - $short)" | bc -l)"
  done
done
