#!/usr/bin/env bash
# Writes OUTPUT, a script for the page that gives each FILE's size in bytes
# as it is before any compression (self.synthFileSizes), so that the page's
# loader can show how much of a compressed download has arrived: a browser
# hands over the decompressed bytes, and the Content-Length of a compressed
# answer is not their count. Run by the browser build.
#   tools/web-sizes.sh OUTPUT FILE...
set -euo pipefail
out=$1
shift
{
  echo "// Written by tools/web-sizes.sh when the program was built."
  printf 'self.synthFileSizes = {'
  sep=""
  for file in "$@"; do
    printf '%s"%s": %d' "$sep" "$(basename "$file")" "$(stat -c %s "$file")"
    sep=", "
  done
  echo "};"
} > "$out.tmp"
mv -f "$out.tmp" "$out"
