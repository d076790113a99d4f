#!/usr/bin/env bash
# Guest instructions per sample of each benchmark patch in both number
# types, counted in qemu-arm -cpu arm926 by the team's instruction-counting
# plugin around the render calls of the static harness
# engine-region-count-<flavour> (bench/RenderRegion.cpp), with each figure's
# share of the console's budget: 200 MHz / 44,100 Hz = 4,535 cycles per
# sample. "render" is the engine alone; "render+16-bit" adds the audio
# callback's conversion of every sample to signed 16-bit. The counts are instructions, not cycles: a soft-float routine's
# loads, stores and branches take more than one cycle each on the ARM9.
#   tools/arm-count.sh [BUILD_DIR] [--check] [--calls N] [--cpu MODEL] [--flavours LIST]
#     --check   fail unless the bright-saw patch stays within its targets
#               (fixed point 100 and float 1,200 per sample), and the
#               renderers playing the everything-on score, counted as they
#               run (bench/renderer-per-sample.sh --arm), within theirs
#               (fixed point 100 and float 1,550)
#     --calls N 512-sample render calls counted per patch (86, one second)
#     --cpu MODEL  the qemu-arm -cpu model counted on (arm926); ti925t is
#               an ARMv4T core, for the console build (tools/armv4t-build.sh)
#     --flavours LIST  the number types counted, "fixed float" by default;
#               the console build has the fixed-point harness only
# The counting tools are found in SYNTH_ARM_INSNS_DIR, or as
# tools/arm-insns of a shared/ folder beside or above this tree; without
# them the counts are skipped with a warning (status 0).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-arm
check=0
calls=86
cpu=arm926
flavours="fixed float"
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=1 ;;
    --calls) calls=$2; shift ;;
    --cpu) cpu=$2; shift ;;
    --flavours) flavours=$2; shift ;;
    -*) echo "usage: $0 [BUILD_DIR] [--check] [--calls N] [--cpu MODEL] [--flavours LIST]" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done

tools=${SYNTH_ARM_INSNS_DIR:-}
if [ -z "$tools" ]; then
  for candidate in ../shared/tools/arm-insns ../../shared/tools/arm-insns /work/shared/tools/arm-insns; do
    if [ -x "$candidate/count-region.sh" ]; then
      tools=$(cd "$candidate" && pwd)
      break
    fi
  done
fi
if [ -z "$tools" ] || [ ! -x "$tools/count-region.sh" ]; then
  # A machine without the team's counting tools cannot measure; that is no
  # fault of the code, so even --check only says so.
  echo "arm-count: SKIPPED, no arm-insns tools found (set SYNTH_ARM_INSNS_DIR)" >&2
  exit 0
fi

budget=4535  # cycles per sample: 200,000,000 / 44,100
samples=$((calls * 512))
declare -A per_sample
printf "%-8s %-16s %12s %8s %18s %8s\n" flavour patch render budget "render+16-bit" budget
for flavour in $flavours; do
  program=$build/bench/engine-region-count-$flavour
  [ -x "$program" ] || { echo "arm-count: no $program (build it with tools/arm-build.sh)" >&2; exit 1; }
  for patch in defaults bright-saw pulse-pwm-delay release-tail everything-on; do
    row=()
    for mode in render pcm16; do
      args=("$patch" "$calls")
      [ "$mode" = pcm16 ] && args+=(pcm16)
      out=$(QEMU_CPU=$cpu "$tools/count-region.sh" "$program" "${args[@]}")
      region=$(echo "$out" | sed -n 's/^region: \([0-9]*\) regions: 1$/\1/p')
      [ -n "$region" ] || { echo "arm-count: no region count for $flavour $patch $mode:" >&2; echo "$out" >&2; exit 1; }
      # The markers' own two instructions are not the engine's.
      value=$(awk -v r="$region" -v n="$samples" 'BEGIN { printf "%.1f", (r - 2) / n }')
      [ "$mode" = render ] && per_sample[$flavour.$patch]=$value
      row+=("$value" "$(awk -v v="$value" -v b="$budget" 'BEGIN { printf "%.1f%%", 100 * v / b }')")
    done
    printf "%-8s %-16s %12s %8s %18s %8s\n" "$flavour" "$patch" "${row[@]}"
  done
done

if [ "$check" -eq 1 ]; then
  failed=0
  for limit in fixed:100 float:1200; do
    flavour=${limit%%:*} most=${limit##*:}
    [ -n "${per_sample[$flavour.bright-saw]:-}" ] || continue  # not counted
    value=${per_sample[$flavour.bright-saw]}
    if awk -v v="$value" -v m="$most" 'BEGIN { exit !(v > m) }'; then
      echo "arm-count: $flavour bright-saw takes $value instructions per sample, more than its $most" >&2
      failed=1
    fi
  done
  # The renderers exist in the armel build, which counts both number types.
  [ "$flavours" = "fixed float" ] && while read -r flavour value; do
    echo "renderer, everything-on score: $flavour $value instructions per sample"
    most=100
    [ "$flavour" = float ] && most=1550
    if awk -v v="$value" -v m="$most" 'BEGIN { exit !(v > m) }'; then
      echo "arm-count: the $flavour renderer takes $value instructions per sample on everything-on, more than its $most" >&2
      failed=1
    fi
  done < <(SYNTH_ARM_INSNS_DIR=$tools bench/renderer-per-sample.sh --arm "$build")
  [ "$failed" -eq 0 ] || exit 1
  echo "arm-count: within the targets (bright-saw engine: fixed 100, float 1,200; everything-on renderer: fixed 100, float 1,550 instructions per sample)"
fi
