#!/usr/bin/env bash
# Serves the browser build's page (tools/web-build.sh) on this machine only.
#   tools/web-serve.sh [BUILD_DIR] [--port N]
#     BUILD_DIR  the build tree with index.html (default build-web)
#     --port N   the port on 127.0.0.1 (default 8080; 0 picks a free one)
# Once it listens it prints "Serving BUILD_DIR at http://127.0.0.1:PORT/" on
# standard error; it runs until it is killed (SIGTERM or SIGINT end it
# quietly). Any static server will do for the page; this one serves .wasm
# as application/wasm, as browsers require for streaming compilation.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() { sed -n '3,10s/^# \{0,1\}//p' "$0"; }
build=build-web
port=8080
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --port)
      [ $# -ge 2 ] || { echo "$0: --port needs a number" >&2; exit 2; }
      port=$2; shift ;;
    --port=*) port=${1#--port=} ;;
    -*) echo "$0: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
[[ $port =~ ^[0-9]+$ ]] && [ "$port" -le 65535 ] || { echo "$0: bad port '$port'" >&2; exit 2; }
[ -f "$build/index.html" ] || { echo "$0: no $build/index.html (run tools/web-build.sh first)" >&2; exit 1; }

exec python3 "$here/../web/serve.py" "$build" "$port"
