#!/usr/bin/env bash
# Lists every system call an old-ABI program can make and fails when one of
# them is not in the console's Linux 2.4 kernel. Emulation cannot tell:
# qemu-arm hands the guest every call of the build machine's kernel, so a
# program calling openat runs there and fails only on the console, with
# ENOSYS. So the calls are read from the file:
# - every swi 0x9000nn (the old ABI puts the number in the instruction);
# - the numbers moved into r0 right before a call of the C library's
#   generic syscall(), which issues them through the kernel's indirect call;
# - the ARM private calls (swi 0x9f00nn) and jumps into the kernel's helper
#   page at 0xffff0fxx (atomic and thread-pointer helpers of 2.6.12 on).
# Names come from the ARM kernel headers' old-ABI table. On ARM the 2.4
# series' table ends at 238 (tkill); every call above came with 2.6
# (the *at calls, clock_gettime, futex, ...). Of the private calls 2.4 has
# breakpoint, cacheflush, usr26 and usr32; set_tls came with 2.6.12.
#   audit-syscalls.sh OBJDUMP UNISTD_OABI_H PROGRAM
# Prints one line per call, "number name function[,function...]"; status 1
# with the calls the kernel lacks.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 OBJDUMP UNISTD_OABI_H PROGRAM" >&2; exit 2; }
objdump=$1 table=$2 program=$3
last_24=238
[ -r "$table" ] || { echo "audit-syscalls: no system call table $table" >&2; exit 2; }
listing=$("$objdump" -d --no-show-raw-insn "$program") ||
  { echo "audit-syscalls: $objdump could not read $program" >&2; exit 2; }

# "number function" for every call site. The function is the label the
# instruction follows. A syscall() call's number is what the last
# instructions before the bl (at most 8 back) put into r0: an immediate
# (mov, or mov and add for a number that does not fit one), or a word of the
# literal pool (ldr r0, [pc, #n], whose address objdump names); a call whose
# number is not found that way is reported as unknown.
listing_file=$(mktemp)
trap 'rm -f "$listing_file"' EXIT
echo "$listing" > "$listing_file"
sites=$(awk '
  FNR == NR {
    if ($0 ~ /^ *[0-9a-f]+:\t\.word\t0x[0-9a-f]+/) {
      a = $1; sub(/:$/, "", a); w = $0; sub(/.*\.word\t0x/, "", w); sub(/[^0-9a-f].*/, "", w)
      word[a] = w
    }
    next
  }
  function hex(h,   i, v) { v = 0; for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v }
  /^[0-9a-f]+ <[^>]*>:$/ { fn = substr($2, 2, length($2) - 3); nr0 = ""; back = 0; next }
  {
    back++
    if ($0 ~ /\t(svc|swi)(al)?\t0x0*9[0f]0[0-9a-f][0-9a-f][0-9a-f]$/) {
      n = $NF; sub(/^0x0*/, "", n); print "swi", n, fn
    }
    if ($0 ~ /\tmovw?(al)?\tr0, #[0-9]+/) {
      v = $0; sub(/.*\tr0, #/, "", v); sub(/[^0-9].*/, "", v); nr0 = v + 0; back = 0
    } else if ($0 ~ /\tadd(al)?\tr0, r0, #[0-9]+/ && nr0 != "") {
      v = $0; sub(/.*\tr0, r0, #/, "", v); sub(/[^0-9].*/, "", v); nr0 += v; back = 0
    } else if ($0 ~ /\tldr(al)?\tr0, \[pc, #-?[0-9]+\]\t@ [0-9a-f]+/) {
      a = $0; sub(/.*\t@ /, "", a); sub(/[^0-9a-f].*/, "", a)
      nr0 = (a in word) ? hex(word[a]) : ""; back = 0
    } else if ($0 ~ /\t[a-z]+[a-z.]*\tr0[,\]]/ && $0 !~ /\t(str|cmp|cmn|tst|teq)/) {
      nr0 = ""
    }
    if ($0 ~ /\tbl(al)?\t[0-9a-f]+ <syscall>$/ && fn != "syscall") {
      if (nr0 != "" && back <= 8) print "indirect", nr0, fn
      else print "indirect", "?", fn
    }
    # The helpers are reached as 0xffff0fff - k, built with mvn rN, #0xf000.
    if ($0 ~ /0xffff0f[0-9a-f][0-9a-f]/ || $0 ~ /\tmvn(al)?\tr[0-9]+, #61440/) print "helper", "kuser", fn
  }' "$listing_file" "$listing_file")

declare -A names
while read -r number name; do
  names[$number]=$name
done < <(sed -n 's/^#define __NR_\([a-z0-9_]*\) (__NR_SYSCALL_BASE *+ *\([0-9]*\))$/\2 \1/p' "$table")
private=([1]=breakpoint [2]=cacheflush [3]=usr26 [4]=usr32 [5]=set_tls [6]=get_tls)

declare -A where label
missing=()
while read -r kind number fn; do
  [ -n "$kind" ] || continue
  case $kind in
    swi)
      value=$((16#$number))
      if [ $((value & 0xff0000)) -eq $((0x9f0000)) ]; then
        n=$((value & 0xffff)); key="arm:$n"; name="__ARM_NR_${private[$n]:-$n}"
        [ "$n" -le 4 ] || missing+=("$key")
      else
        n=$((value - 0x900000)); key=$n; name=${names[$n]:-unknown}
        # The generic syscall() itself: its callers' numbers are listed.
        [ "$name" = syscall ] && [ "$fn" = syscall ] && continue
        [ "$n" -le $last_24 ] || missing+=("$key")
      fi ;;
    indirect)
      if [ "$number" = "?" ]; then
        key="syscall(?)"; name="a number not found before the call"; missing+=("$key")
      else
        # The old ABI's SYS_ names carry the base: 0x900000 + n.
        [ "$number" -ge $((0x900000)) ] && number=$((number - 0x900000))
        key=$number; name=${names[$number]:-unknown}
        [ "$number" -le $last_24 ] || missing+=("$key")
      fi ;;
    helper) key=kuser; name="the kernel's helper page"; missing+=("$key") ;;
  esac
  where[$key]="${where[$key]:+${where[$key]},}$fn"
  label[$key]=$name
done <<< "$sites"

for key in $(printf '%s\n' "${!where[@]}" | sort -n); do
  echo "$key ${label[$key]} ${where[$key]}"
done
[ ${#where[@]} -gt 0 ] || { echo "audit-syscalls: no system call found in $program" >&2; exit 1; }
if [ ${#missing[@]} -gt 0 ]; then
  echo "audit-syscalls: $program makes system calls a Linux 2.4 kernel does not have:" >&2
  for key in $(printf '%s\n' "${missing[@]}" | sort -un); do
    echo "  $key ${label[$key]} (in ${where[$key]})" >&2
  done
  exit 1
fi
echo "audit-syscalls: $program: ${#where[@]} system calls, all in Linux 2.4"
