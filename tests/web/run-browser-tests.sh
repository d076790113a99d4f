#!/usr/bin/env bash
# The browser build's tests: the page in headless Chromium (page.test.mjs,
# under node's test runner), then the WebAssembly renderers under node
# against the PC's (compare-renders.sh). It builds nothing:
#   tools/web-build.sh build-web --host-build build
#   tests/web/run-browser-tests.sh build build-web
# PC_BUILD gives synth-render-float (the panel snapshots and program files
# the page must match), the factory bank and the tables as the PC reads them
# (compare-tables.sh); WEB_BUILD the page. The tests'
# one npm dependency (package.json, package-lock.json here) is installed
# with npm ci into WEB_BUILD/browser-tests, once; the page is served from
# WEB_BUILD by tools/web-serve.sh on a free port for the run. A failing test
# keeps what it saw in WEB_BUILD/browser-tests/results.
#   tests/web/run-browser-tests.sh PC_BUILD WEB_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

[ $# -eq 2 ] || { echo "usage: $0 PC_BUILD WEB_BUILD" >&2; exit 2; }
pc_build=$(realpath "$1")
web_build=$(realpath "$2")
fail() { echo "browser tests: $*" >&2; exit 1; }

for tool in node npm chromium; do
  command -v "$tool" >/dev/null || fail "no $tool: tools/setup-web.sh installs it"
done
[ -f "$web_build/index.html" ] || fail "no $web_build/index.html: build it with tools/web-build.sh"
[ -x "$pc_build/tools/synth-render-float" ] || fail "no $pc_build/tools/synth-render-float: build the PC tree first"
[ -f "$pc_build/presets/float/PRG15.QRB" ] || fail "no factory bank in $pc_build/presets/float: build the PC tree first"

# The dependency, installed again only when the lock file has changed
# since the last install that completed (installed.lock records it).
deps=$web_build/browser-tests
if ! cmp -s "$here/package-lock.json" "$deps/installed.lock"; then
  rm -f "$deps/installed.lock"
  mkdir -p "$deps"
  cp "$here/package.json" "$here/package-lock.json" "$deps/"
  (cd "$deps" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) || fail "npm ci in $deps failed"
  cp "$here/package-lock.json" "$deps/installed.lock"
fi
results=$deps/results
rm -rf "$results"
mkdir -p "$results"

# The server in a process group of its own, so that it ends with whatever it
# started, also when a test fails or the run is interrupted.
server_log=$results/web-serve.log
server=""
stop_server() {
  if [ -n "$server" ]; then
    kill -TERM -- "-$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM
setsid "$source_dir/tools/web-serve.sh" "$web_build" --port 0 2>"$server_log" >/dev/null &
server=$!
url=""
for _ in $(seq 600); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$server_log" | head -n 1 || true)
  [ -n "$url" ] && break
  kill -0 "$server" 2>/dev/null || fail "tools/web-serve.sh ended before it served: $(cat "$server_log")"
  sleep 0.1
done
[ -n "$url" ] || fail "tools/web-serve.sh said nothing of its port in 60 s: $(cat "$server_log")"

status=0
echo "browser tests: the page at $url in $(chromium --version 2>/dev/null | head -n 1)"
SYNTH_WEB_URL=$url SYNTH_PC_BUILD=$pc_build SYNTH_WEB_RESULTS=$results SYNTH_WEB_NODE_MODULES=$deps \
  SYNTH_WEB_BUILD=$web_build SYNTH_WEB_SERVE=$source_dir/tools/web-serve.sh SYNTH_CHROMIUM=$(command -v chromium) node --test --test-concurrency=1 --test-reporter=spec "$here/page.test.mjs" "$here/delivery.test.mjs" "$here/play.test.mjs" "$here/audio.test.mjs" || status=1
stop_server
[ "$status" -eq 0 ] || echo "browser tests: the page FAILED in Chromium (what it saw is in $results)" >&2

echo "browser tests: the WebAssembly build's lookup tables against the PC's"
if ! bash "$here/compare-tables.sh" "$pc_build" "$web_build"; then
  status=1
fi

echo "browser tests: the WebAssembly renderers against the PC's"
if ! bash "$here/compare-renders.sh" "$pc_build" "$web_build"; then
  echo "browser tests: the WebAssembly renderers' output is NOT the PC's" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "browser tests: all passed"
exit "$status"
