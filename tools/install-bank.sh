#!/usr/bin/env bash
# Copies a factory bank (the PRG00.QRB .. PRG15.QRB of BANKDIR) into DIR,
# where a synth reads and writes its program slots, but only when DIR holds
# no slot file at all: a PRG??.QRB in any case of letters, or anything by
# such a name (a link, even one to nothing, or a directory), means the
# player keeps slots there already, and none of them is ever replaced.
#   tools/install-bank.sh DIR BANKDIR
# Exit status: 0 copied, or left alone because DIR has slots; 1 DIR or the
# bank is missing or a copy failed; 2 bad usage. Messages go to standard
# error.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 DIR BANKDIR" >&2
  exit 2
fi
dir=$1 bank=$2
[ -d "$dir" ] || { echo "install-bank: $dir is not a directory" >&2; exit 1; }
[ -d "$bank" ] || { echo "install-bank: no factory bank in $bank (is the build done?)" >&2; exit 1; }

shopt -s nullglob nocaseglob
existing=("$dir"/PRG??.QRB)
shopt -u nocaseglob
if [ ${#existing[@]} -gt 0 ]; then
  exit 0
fi

programs=("$bank"/PRG[0-9][0-9].QRB)
[ ${#programs[@]} -gt 0 ] || { echo "install-bank: no PRG??.QRB in $bank" >&2; exit 1; }
for program in "${programs[@]}"; do
  target=$dir/$(basename "$program")
  # Should a slot appear meanwhile, it stays the player's.
  if [ -e "$target" ] || [ -L "$target" ]; then continue; fi
  cp -- "$program" "$target" || { echo "install-bank: cannot copy $program into $dir" >&2; exit 1; }
done
echo "install-bank: the factory bank's ${#programs[@]} programs are in $dir" >&2
