#!/usr/bin/env bash
# The instruction audit itself under test: objects assembled with one
# instruction each that the ARM920T lacks must fail it, naming the
# instruction; an object of ARMv4T instructions only (the long multiplies,
# halfword loads and bx among them) must pass. Also a program of the armel
# toolchain, whose C library is ARMv5TE code, must fail.
#   audit-catches.sh AS OBJDUMP READELF WORK_DIR [ARMEL_PROGRAM]
set -euo pipefail

[ $# -ge 4 ] || { echo "usage: $0 AS OBJDUMP READELF WORK_DIR [ARMEL_PROGRAM]" >&2; exit 2; }
as=$1 objdump=$2 readelf=$3 work=$4 armel=${5:-}
audit=$(dirname "$0")/audit-instructions.sh
rm -rf "$work"
mkdir -p "$work"

# instruction : the architecture that has it
later=(
  "clz r0, r1:armv5t"
  "blx r3:armv5t"
  "ldrd r0, r1, [r2]:armv5te"
  "strdne r2, r3, [r4, #8]:armv5te"
  "pld [r0]:armv5te"
  "smulbb r0, r1, r2:armv5te"
  "smlatt r0, r1, r2, r3:armv5te"
  "smlalbt r0, r1, r2, r3:armv5te"
  "smulwb r0, r1, r2:armv5te"
  "qadd r0, r1, r2:armv5te"
  "qdsub r0, r1, r2:armv5te"
  "bkpt 0:armv5t"
  "rev r0, r1:armv6"
  "uxtb r0, r1:armv6"
  "ldrex r0, [r1]:armv6"
  "usat r0, #8, r1:armv6"
  "smmul r0, r1, r2:armv6"
  "uadd8 r0, r1, r2:armv6"
  "movw r0, #1234:armv7-a"
  "ubfx r0, r1, #3, #4:armv7-a"
  "dmb ish:armv7-a"
  "mls r0, r1, r2, r3:armv7-a"
)
failed=0
for entry in "${later[@]}"; do
  instruction=${entry%%:*} arch=${entry##*:}
  mnemonic=${instruction%% *}
  name=$work/$(echo "$instruction" | tr -c 'a-z0-9\n' '_')
  printf '\t.syntax unified\n\t.arm\n\t.text\nf:\tmov r0, r1\n\t%s\n\tbx lr\n' "$instruction" > "$name.s"
  "$as" -march="$arch" -o "$name.o" "$name.s"
  if "$audit" "$objdump" "$readelf" "$name.o" > "$name.out" 2>&1; then
    echo "the audit passed an object holding '$instruction' ($arch)" >&2
    failed=1
  elif ! grep -q " $mnemonic in " "$name.out"; then
    echo "the audit refused '$instruction' without naming $mnemonic:" >&2
    cat "$name.out" >&2
    failed=1
  fi
done

printf '\t.syntax unified\n\t.arm\n\t.text\nf:\tumull r0, r1, r2, r3\n\tsmlal r0, r1, r2, r3\n\tldrh r0, [r1, #2]\n\tldrsb r0, [r1]\n\tstrh r0, [r1]\n\tmul r0, r1, r2\n\tswp r0, r1, [r2]\n\tmrs r0, cpsr\n\tsvc 0x900004\n\tbx lr\n' > "$work/v4t.s"
"$as" -march=armv4t -o "$work/v4t.o" "$work/v4t.s"
if ! "$audit" "$objdump" "$readelf" "$work/v4t.o" > "$work/v4t.out" 2>&1; then
  echo "the audit refused an object of ARMv4T instructions only:" >&2
  cat "$work/v4t.out" >&2
  failed=1
fi

if [ -n "$armel" ]; then
  if "$audit" "$objdump" "$readelf" "$armel" > "$work/armel.out" 2>&1; then
    echo "the audit passed $armel, an armel (ARMv5TE) program" >&2
    failed=1
  fi
fi
[ "$failed" -eq 0 ] || exit 1
echo "the audit refused all ${#later[@]} later instructions and passed ARMv4T code"
