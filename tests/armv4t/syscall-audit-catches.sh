#!/usr/bin/env bash
# The system-call audit itself under test, on small assembled objects: each
# way a program reaches a call of Linux 2.6 or later (an old-ABI swi, a
# number handed to syscall(), a private ARM call, the kernel's helper page)
# must fail it, naming the call; calls of 2.4 (the last, tkill, among them)
# made both ways must pass and be listed by name.
#   syscall-audit-catches.sh AS OBJDUMP UNISTD_OABI_H WORK_DIR
set -euo pipefail

[ $# -eq 4 ] || { echo "usage: $0 AS OBJDUMP UNISTD_OABI_H WORK_DIR" >&2; exit 2; }
as=$1 objdump=$2 table=$3 work=$4
audit=$(dirname "$0")/audit-syscalls.sh
rm -rf "$work"
mkdir -p "$work"

# code : what the audit must name in its refusal
later=(
  "swi 0x900142:openat"
  "swi 0x900107:clock_gettime"
  "swi 0x9000ef:239"
  "ldr r0, =329; bl syscall; .ltorg:renameat"
  "mov r0, #256; add r0, r0, #7; mov r1, r4; bl syscall:clock_gettime"
  "mov r0, #5; ldr r0, [r4]; bl syscall:syscall(?)"
  "swi 0x9f0005:set_tls"
  "mvn r0, #0xf000; sub pc, r0, #31:kuser"
)
failed=0
for entry in "${later[@]}"; do
  code=${entry%%:*} name=${entry##*:}
  file=$work/$(echo "$code" | tr -c 'a-z0-9\n' '_')
  printf '\t.syntax unified\n\t.arm\n\t.text\nf:\tmov r4, r1\n\t%s\n\tbx lr\n' "${code//; /$'\n\t'}" > "$file.s"
  "$as" -march=armv4t -o "$file.o" "$file.s"
  if bash "$audit" "$objdump" "$table" "$file.o" > "$file.out" 2>&1; then
    echo "the system-call audit passed an object doing '$code'" >&2
    failed=1
  elif ! grep -qF -- "$name" "$file.out"; then
    echo "the system-call audit refused '$code' without naming $name:" >&2
    cat "$file.out" >&2
    failed=1
  fi
done

# Calls every Linux 2.4 has, directly and through syscall().
printf '\t.syntax unified\n\t.arm\n\t.text\nf:\tswi 0x900005\n\tswi 0x9000ee\n\tmov r0, #78\n\tbl syscall\n\tswi 0x9f0002\n\tbx lr\n' \
  > "$work/old.s"
"$as" -march=armv4t -o "$work/old.o" "$work/old.s"
if ! bash "$audit" "$objdump" "$table" "$work/old.o" > "$work/old.out" 2>&1; then
  echo "the system-call audit refused calls of Linux 2.4:" >&2
  cat "$work/old.out" >&2
  failed=1
else
  for name in open tkill gettimeofday __ARM_NR_cacheflush; do
    grep -q " $name " "$work/old.out" || { echo "the system-call audit did not list $name:" >&2; cat "$work/old.out" >&2; failed=1; }
  done
fi
exit $failed
