#!/usr/bin/env bash
# Bad input to the renderer: bad scores, files that cannot be read or
# written, bad command lines. The console's renderer must answer each as
# the PC renderer does: the same status, the same messages (the C library's
# words for system errors included) and the same files left behind.
#   compare-renderer-refusals.sh PC_RENDERER WORK_DIR RENDERER_COMMAND...
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 PC_RENDERER WORK_DIR RENDERER_COMMAND..." >&2; exit 2; }
pc=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"

# Score lines, each after good ones; the renderer reads the whole score
# before it plays, so nothing may be written for any of them.
lines=(
  "render 12x"
  "block 513"
  "note 0 4.5"
  "param cutof 0.5"
  "param cutoff nan"
  "knob 999 10"
  "press 99"
  "program 16"
  "flutter 3"
  $'param cutoff \x1b[31m'
  "player arpMode 9"
)
# Command lines, run in a directory holding good.score, a damaged program
# file and a subdirectory; each must fail and say why, or (the damaged
# file) warn and go on.
commands=(
  ""
  "good.score"
  "--raw -o out.raw missing.score"
  "--raw -o out.raw subdir"
  "--raw -o missing-dir/out.raw good.score"
  "--raw -o subdir good.score"
  "--bogus -o out.raw good.score"
  "--raw -o out.raw load-missing.score"
  "--raw -o out.raw load-damaged.score"
  "--raw -o out.raw savefile-nowhere.score"
  "--raw -o out.raw midi-missing.score"
)

run() {  # side, directory, arguments...: status, stdout, stderr and files in the directory
  local side=$1 dir=$2
  shift 2
  local status=0
  if [ "$side" = pc ]; then
    (cd "$dir" && "$pc" "$@" > stdout.txt 2> stderr.txt) || status=$?
  else
    (cd "$dir" && "${renderer[@]}" "$@" > stdout.txt 2> stderr.txt) || status=$?
  fi
  echo "$status" > "$dir/status.txt"
}
renderer=("$@")

prepare() {  # directory: the files the command lines name
  mkdir -p "$1/subdir"
  printf 'noteon 40\nrender 2000\n' > "$1/good.score"
  printf 'load nothing-here.qrb\nrender 100\n' > "$1/load-missing.score"
  printf 'not a program file' > "$1/damaged.qrb"
  printf 'load damaged.qrb\nrender 100\n' > "$1/load-damaged.score"
  printf 'render 100\nsavefile no-such-dir/x.qrb\n' > "$1/savefile-nowhere.score"
  printf 'midi nothing-here.mid\nrender 100\n' > "$1/midi-missing.score"
}

failed=0
compare() {  # name, case directory: both sides must agree
  local name=$1 dir=$2
  if [ ! -s "$dir/pc/stderr.txt" ]; then
    echo "$name: the PC renderer said nothing; the case tries no bad input" >&2
    failed=1
  fi
  if ! diff -r "$dir/pc" "$dir/arm" > "$dir/diff.txt" 2>&1; then
    echo "$name: the renderers answer differently:" >&2
    cat "$dir/diff.txt" >&2
    failed=1
  fi
}

for i in "${!lines[@]}"; do
  dir=$work/line$i
  for side in pc arm; do
    mkdir -p "$dir/$side"
    printf 'noteon 40\nrender 1000\n%s\nrender 1000\n' "${lines[$i]}" > "$dir/$side/bad.score"
    run "$side" "$dir/$side" --raw -o out.raw bad.score
  done
  compare "$(printf '%q' "${lines[$i]}")" "$dir"
done
for i in "${!commands[@]}"; do
  dir=$work/command$i
  for side in pc arm; do
    prepare "$dir/$side"
    # shellcheck disable=SC2086  # the words of the command line
    run "$side" "$dir/$side" ${commands[$i]}
  done
  compare "'${commands[$i]}'" "$dir"
done
[ "$failed" -eq 0 ] || exit 1
echo "answered as the PC renderer answers: ${#lines[@]} score lines and ${#commands[@]} command lines"
