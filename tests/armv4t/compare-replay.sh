#!/usr/bin/env bash
# Plays one engine-only score with the PC renderer (synth-render-fixed --raw)
# and with the console build's replayer in emulation, and requires the same
# bytes. The renderer runs in an empty directory, so that no slot 0 file
# changes where it starts.
#   compare-replay.sh PC_RENDERER SCORE WORK_DIR REPLAYER_COMMAND...
set -euo pipefail

[ $# -ge 4 ] || { echo "usage: $0 PC_RENDERER SCORE WORK_DIR REPLAYER_COMMAND..." >&2; exit 2; }
pc=$1 score=$2 work=$3
shift 3

rm -rf "$work"
mkdir -p "$work/pc"
(cd "$work/pc" && "$pc" --raw -o audio.raw "$score" 2> stderr.txt) || {
  echo "the PC renderer failed:" >&2; cat "$work/pc/stderr.txt" >&2; exit 1; }
status=0
"$@" "$score" > "$work/replayed.raw" 2> "$work/replay-stderr.txt" || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/replay-stderr.txt" ]; then
  echo "the replayer ended with status $status:" >&2
  cat "$work/replay-stderr.txt" >&2
  exit 1
fi

# Silence compared with silence would prove little.
bytes=$(stat -c %s "$work/pc/audio.raw")
nonzero=$(tr -d '\0' < "$work/pc/audio.raw" | wc -c)
if [ "$nonzero" -lt 44100 ]; then
  echo "the score renders too little sound to compare: $nonzero of $bytes bytes are not zero" >&2
  exit 1
fi
if ! cmp -s "$work/pc/audio.raw" "$work/replayed.raw"; then
  replayed=$(stat -c %s "$work/replayed.raw")
  first=$( (cmp "$work/pc/audio.raw" "$work/replayed.raw" || true) | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
  echo "the replayed audio differs: $replayed bytes against the PC's $bytes;" \
       "the first difference at sample $(( (${first:-1} - 1) / 2 ))" >&2
  exit 1
fi
echo "identical: $((bytes / 2)) samples"
