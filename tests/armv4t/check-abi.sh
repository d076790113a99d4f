#!/usr/bin/env bash
# Checks a program's system-call ABI from the file itself (qemu-arm runs
# either kind, so only the file can tell): an EABI program carries "Version5
# EABI" in its ELF header and calls the kernel with svc 0; an old-ABI (OABI)
# program, as the console's Linux 2.4 kernel runs them, carries no EABI
# version and calls it with swi 0x900000 + n, never svc 0.
#   check-abi.sh READELF OBJDUMP eabi|oabi PROGRAM
set -euo pipefail

[ $# -eq 4 ] || { echo "usage: $0 READELF OBJDUMP eabi|oabi PROGRAM" >&2; exit 2; }
readelf=$1 objdump=$2 abi=$3 program=$4

flags=$("$readelf" -h "$program" | sed -n 's/^ *Flags: *//p')
listing=$("$objdump" -d --no-show-raw-insn "$program")
# objdump shows swi as svc; the old ABI's numbers start at 0x900000.
new_calls=$(echo "$listing" | grep -cE $'\t(svc|swi)(al)?\t0x0*0$' || true)
old_calls=$(echo "$listing" | grep -cE $'\t(svc|swi)(al)?\t0x0*9000[0-9a-f]{2}$' || true)

problem=""
case $abi in
  eabi)
    [[ $flags == *"Version5 EABI"* ]] || problem+="; the ELF header says '$flags', not Version5 EABI"
    [ "$old_calls" -eq 0 ] || problem+="; $old_calls old-ABI system calls (swi 0x9000nn)"
    [ "$new_calls" -gt 0 ] || problem+="; no EABI system call (svc 0)"
    ;;
  oabi)
    [[ $flags != *"EABI"*"Version"* && $flags != *"Version"*"EABI"* ]] || problem+="; the ELF header says '$flags': an EABI version"
    [ "$new_calls" -eq 0 ] || problem+="; $new_calls EABI system calls (svc 0)"
    [ "$old_calls" -gt 0 ] || problem+="; no old-ABI system call (swi 0x9000nn)"
    ;;
  *) echo "usage: $0 READELF OBJDUMP eabi|oabi PROGRAM" >&2; exit 2 ;;
esac
if [ -n "$problem" ]; then
  echo "check-abi: $program is not a $abi program${problem}" >&2
  exit 1
fi
echo "check-abi: $program: $abi (flags $flags; $new_calls svc 0, $old_calls swi 0x9000nn)"
