#!/usr/bin/env bash
# Builds the libgcc the old-ABI (OABI, -mabi=apcs-gnu) ARMv4T programs link
# with, into OUT_DIR/libgcc.a, from the GCC source of Debian's
# gcc-arm-none-eabi-source. The toolchain's own libgcc is EABI, and the
# linker refuses to mix the two ABIs. What the programs need comes from two
# places: the assembly routines of lib1funcs.S (integer division, 64-bit
# shifts, single and double precision soft float, the conversions, clz
# done in software), and the C-compiled 64-bit division helpers of
# libgcc2.c (__divdi3, __moddi3, __udivdi3, __umoddi3, __udivmoddi4, and
# the conversions to 64-bit integers).
# Besides, OUT_DIR/libgcc_eh.a: the ARM exception-table unwinder that C++
# exceptions need (GCC emits the same ARM unwind tables in the old ABI),
# without its VFP and iWMMXt register routines (oabi-libgcc/*.patch).
# Quick when done: nothing is rebuilt while the source package, the
# compiler and this script are the same.
#   tools/oabi-libgcc.sh OUT_DIR [TOOL_PREFIX]   (prefix default arm-none-eabi-)
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 OUT_DIR [TOOL_PREFIX]" >&2; exit 2; }
out=$1
prefix=${2:-arm-none-eabi-}
source_tar=/usr/src/gcc-arm-none-eabi-source.tar.xz
[ -r "$source_tar" ] || { echo "oabi-libgcc: no $source_tar (install gcc-arm-none-eabi-source)" >&2; exit 1; }
cc=${prefix}gcc
command -v "$cc" >/dev/null || { echo "oabi-libgcc: no $cc on PATH (install gcc-arm-none-eabi)" >&2; exit 1; }

flags=(-marm -march=armv4t -mfloat-abi=soft -mabi=apcs-gnu)
stamp="$(stat -c '%s %Y' "$source_tar") $("$cc" --version | head -1) $(cat "$0" "$(dirname "$0")"/oabi-libgcc/*.patch | sha256sum | cut -c1-16) ${flags[*]}"
if [ -f "$out/libgcc.a" ] && [ -f "$out/libgcc_eh.a" ] && [ "$(cat "$out/stamp" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

rm -rf "$out"
mkdir -p "$out/objects" "$out/stub"
# Only the two directories the routines are built from: libgcc/ and include/.
tar -xJf "$source_tar" -C "$out" ./libgcc ./include
src=$out/libgcc
patch -s -d "$out" -p1 < "$(dirname "$0")/oabi-libgcc/no-coprocessors.patch"

# The assembly routines, one object each, as libgcc's t-elf and t-arm list
# them for an ARM-mode target (without the Thumb-1 case tables).
functions=(
  _udivsi3 _divsi3 _umodsi3 _modsi3 _dvmd_tls _call_via_rX _interwork_call_via_rX
  _lshrdi3 _ashrdi3 _ashldi3
  _arm_negdf2 _arm_addsubdf3 _arm_muldivdf3 _arm_cmpdf2 _arm_unorddf2 _arm_fixdfsi _arm_fixunsdfsi
  _arm_truncdfsf2 _arm_negsf2 _arm_addsubsf3 _arm_muldivsf3 _arm_cmpsf2 _arm_unordsf2 _arm_fixsfsi _arm_fixunssfsi
  _arm_floatdidf _arm_floatdisf _arm_floatundidf _arm_floatundisf
  _clzsi2 _clzdi2 _ctzsi2
)
for f in "${functions[@]}"; do
  "$cc" "${flags[@]}" -c -DL$f -I"$src" -I"$src/config/arm" -x assembler-with-cpp \
    "$src/config/arm/lib1funcs.S" -o "$out/objects/$f.o" 2>"$out/objects/$f.log" \
    || { cat "$out/objects/$f.log" >&2; exit 1; }
done

# libgcc2.c wants the headers a GCC build generates; these few settings are
# all the division helpers read of them (a 32-bit word, 8-bit bytes, no C
# library headers).
: > "$out/stub/tconfig.h"
: > "$out/stub/coretypes.h"
: > "$out/stub/libgcc_tm.h"
printf '#include <stddef.h>\n#include <limits.h>\n#define inhibit_libc 1\nextern void abort(void) __attribute__((noreturn));\n' > "$out/stub/tsystem.h"
printf '#define BITS_PER_UNIT 8\n#define MIN_UNITS_PER_WORD 4\n#define UNITS_PER_WORD 4\n' > "$out/stub/tm.h"
for f in _divdi3 _moddi3 _udivdi3 _umoddi3 _udivmoddi4; do
  "$cc" "${flags[@]}" -O2 -c -DL$f -DIN_LIBGCC2 -I"$out/stub" -I"$src" -I"$out/include" -I"$src/config/arm" \
    "$src/libgcc2.c" -o "$out/objects/$f.o"
done

# The conversions from floating point to 64-bit integers (the C library's
# llround and llrint use them) are C too; -fbuilding-libgcc tells
# libgcc2.h which floating-point modes the target has.
for f in _fixdfdi _fixsfdi _fixunsdfdi _fixunssfdi; do
  "$cc" "${flags[@]}" -O2 -fbuilding-libgcc -c -DL$f -DIN_LIBGCC2 -I"$out/stub" -I"$src" -I"$out/include" \
    -I"$src/config/arm" "$src/libgcc2.c" -o "$out/objects/$f.o"
done

"${prefix}ar" rcs "$out/libgcc.a" "$out"/objects/*.o

# The unwinder: phase 1 and 2 of the ARM exception-handling ABI, the
# table decoder and the register save and restore; unwind.h is the ARM one.
mkdir -p "$out/eh"
cp "$src/config/arm/unwind-arm.h" "$out/stub/unwind.h"
for f in unwind-arm pr-support; do
  "$cc" "${flags[@]}" -O2 -fexceptions -c -DIN_LIBGCC2 -I"$out/stub" -I"$src" -I"$out/include" -I"$src/config/arm" \
    "$src/config/arm/$f.c" -o "$out/eh/$f.o"
done
"$cc" "${flags[@]}" -c -I"$out/stub" -I"$src" -I"$src/config/arm" -x assembler-with-cpp \
  "$src/config/arm/libunwind.S" -o "$out/eh/libunwind.o"
"${prefix}ar" rcs "$out/libgcc_eh.a" "$out"/eh/*.o
rm -rf "$out/libgcc" "$out/include"  # the source is not needed again
echo "$stamp" > "$out/stamp"
