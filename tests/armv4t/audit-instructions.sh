#!/usr/bin/env bash
# Fails when a program or object holds an instruction that the console's
# ARM920T (ARMv4T) does not have, or is marked for a later architecture: it
# would die with SIGILL there. Disassembles every code section (ARM and
# Thumb, as the mapping symbols say) and looks for the ARMv5, ARMv5E, ARMv6
# and later mnemonics; ARMv4's long multiplies (umull, smull, umlal, smlal),
# halfword loads and bx are allowed.
#   audit-instructions.sh OBJDUMP READELF FILE...
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 OBJDUMP READELF FILE..." >&2; exit 2; }
objdump=$1 readelf=$2
shift 2

cond='(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?'
later=(
  clz blx ldrd strd pld pldw pli bkpt 'ldc2l?' 'stc2l?' mcr2 mrc2 cdp2 mcrr2? mrrc2?   # ARMv5, v5E
  'q(d?add|d?sub)' 'smul[bt][bt]' 'smulw[bt]' 'smla[bt][bt]' 'smlaw[bt]' 'smlal[bt][bt]'  # ARMv5E DSP
  'rev(16|sh)?' '[su]xt(a?b16|a?b|a?h)' 'ldrex[bhd]?' 'strex[bhd]?' clrex sel '[su]sat(16)?'  # ARMv6 and later
  'pkh(bt|tb)' umaal 'smm(ul|la|ls)r?' 'smu[as]dx?' 'sml[as]l?dx?' 'usada?8'
  '[su]h?(add|sub)(8|16)' '[su]q(add|sub)(8|16)' '[su]h?(asx|sax)' '[su]q(asx|sax)'
  'cps(ie|id)?' srs[a-z]* rfe[a-z]* setend wfi wfe sev yield dmb dsb isb
  movw movt bfi bfc '[su]bfx' rbit mls '[su]div' cbn?z 'it[te]*' 'ldrex' tbb tbh
  'v[a-z0-9.]+'  # VFP and NEON: the console has no FPU
)
pattern="^($(IFS='|'; echo "${later[*]}"))${cond}(\\.[nw])?\$"

failed=0
for file in "$@"; do
  [ -r "$file" ] || { echo "audit: cannot read $file" >&2; exit 2; }
  # Lines "  addr:	mnemonic	operands"; the label of the function each
  # one is in goes along, for the report.
  listing=$("$objdump" -d --no-show-raw-insn "$file")
  found=$(echo "$listing" | awk -v pattern="$pattern" '
    /^[0-9a-f]+ <.*>:$/ { name = $2 }
    /^ *[0-9a-f]+:\t/ {
      split($0, part, "\t")
      mnemonic = part[2]
      sub(/ .*/, "", mnemonic)
      if (mnemonic ~ pattern) { printf "  %s %s in %s\n", part[1], mnemonic, name; n++ }
    }
    END { exit n > 0 }') || {
    count=$(echo "$found" | wc -l)
    echo "audit: $file holds $count instructions that ARMv4T lacks:" >&2
    echo "$found" | head -20 >&2
    failed=1
  }
  # The build attributes say what the code was made for; a later
  # architecture there means some object was not built for ARMv4T.
  arch=$("$readelf" -A "$file" | sed -n 's/^ *Tag_CPU_arch: //p' | head -1)
  if [ -n "$arch" ] && [ "$arch" != "v4T" ] && [ "$arch" != "v4" ]; then
    echo "audit: $file is marked for $arch, not v4T" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "audit: no instruction beyond ARMv4T in $#$( [ $# -eq 1 ] && echo ' file' || echo ' files')"
