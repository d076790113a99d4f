#!/usr/bin/env bash
# Writes FILE.gz and FILE.br beside each FILE, for a server that sends the
# encoding a browser accepts (web/serve.py): gzip -9 and brotli at its best
# quality, each through a temporary file so that a stopped build never
# leaves a half-written one beside a whole FILE. Run by the browser build.
#   tools/web-compress.sh FILE...
set -euo pipefail
for file in "$@"; do
  [ -f "$file" ] || { echo "$0: no file $file" >&2; exit 1; }
  gzip -9 -n -c "$file" > "$file.gz.tmp"
  mv -f "$file.gz.tmp" "$file.gz"
  brotli -q 11 -f -o "$file.br.tmp" "$file"
  mv -f "$file.br.tmp" "$file.br"
done
