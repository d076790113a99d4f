#!/usr/bin/env bash
# The lookup tables as the engine reads them, from the PC's build and from
# the WebAssembly build under node (synth-table-dump in each): the same
# bytes, value for value. The browser's build stores the filter table
# without k2 and gives it back through filterEntry; this is what shows that
# its filter still reads the PC's five coefficients in every entry.
#   tests/web/compare-tables.sh PC_BUILD WEB_BUILD
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PC_BUILD WEB_BUILD" >&2; exit 2; }
pc=$(realpath "$1")/tools/synth-table-dump
js=$(realpath "$2")/tools/synth-table-dump.js
for program in "$pc" "$js"; do
  [ -f "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$pc" "$work/pc.tables"
node "$js" "$work/web.tables"
if ! cmp -s "$work/pc.tables" "$work/web.tables"; then
  # Which table and entry: 5 filter values an entry, then 128 + 128 rates and
  # the pitch entries.
  at=$(cmp "$work/pc.tables" "$work/web.tables" | sed -n 's/.* byte \([0-9]*\).*/\1/p' || true)
  at=${at:-1}
  value=$(( (at - 1) / 4 ))
  filter_values=$(( 128 * 1024 * 5 ))
  if [ "$value" -lt "$filter_values" ]; then
    where="filterTable[$(( value / 5 / 1024 ))][$(( value / 5 % 1024 ))] k$(( value % 5 ))"
  else
    where="value $(( value - filter_values )) after the filter table"
  fi
  echo "the WebAssembly build's tables differ from the PC's, first at $where" \
       "($(stat -c %s "$work/pc.tables") and $(stat -c %s "$work/web.tables") bytes)" >&2
  exit 1
fi
echo "tables: the WebAssembly build's $(stat -c %s "$work/web.tables") bytes are the PC's"
