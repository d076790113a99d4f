#!/usr/bin/env bash
# Bad scores: the replayer refuses each with the PC renderer's message and
# status (2) and writes no sample; the PC renderer is asked the same.
#   compare-refusals.sh PC_RENDERER WORK_DIR REPLAYER_COMMAND...
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 PC_RENDERER WORK_DIR REPLAYER_COMMAND..." >&2; exit 2; }
pc=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"

# One bad line each, after good ones, so that a replayer that ran the
# first lines before checking the rest would write samples.
cases=(
  "render"
  "render 1 2"
  "render -5"
  "render 12x"
  "render 9223372036854775808"
  "render -9223372036854775809"
  "block 0"
  "block 513"
  "block 2147483648"
  "block +-3"
  "note 2 40"
  "note 0"
  "note 0 4.5"
  "noteon"
  "noteon -2147483649"
  "off now"
  "param cutoff"
  "param cutof 0.5"
  "param delayTime 0.5"
  "param oscillator1Waveform 1"
  "param cutoff nan"
  "param cutoff 0x10"
  "param cutoff 1e"
  "param cutoff ."
  "param volume 2048.0002"
  "param volume -1e4"
  "defaults 1"
  "press 11"
  "press 99"
  "flutter 3"
  $'param cutoff \x1b[31m'
  $'a\tb c d e'
  $'render 10\x01'
)
failed=0
for i in "${!cases[@]}"; do
  score=$work/case$i.score
  printf 'noteon 40\nrender 1000\n# a comment line\n\n%s\nrender 1000\n' "${cases[$i]}" > "$score"
  pc_status=0 replay_status=0
  "$pc" --raw -o "$work/pc.raw" "$score" > /dev/null 2> "$work/pc.txt" || pc_status=$?
  "$@" "$score" > "$work/replay.raw" 2> "$work/replay.txt" || replay_status=$?
  shown=$(printf '%q' "${cases[$i]}")
  if [ "$pc_status" -ne 2 ] || [ "$replay_status" -ne 2 ]; then
    echo "$shown: status $pc_status from the PC renderer, $replay_status from the replayer; both should be 2" >&2
    failed=1
  fi
  if ! cmp -s "$work/pc.txt" "$work/replay.txt"; then
    echo "$shown: the messages differ:" >&2
    diff "$work/pc.txt" "$work/replay.txt" >&2 || true
    failed=1
  fi
  if [ -s "$work/replay.raw" ]; then
    echo "$shown: the replayer wrote $(stat -c %s "$work/replay.raw") bytes for a bad score" >&2
    failed=1
  fi
done

# What only the replayer refuses: the commands that need the panel, files
# or MIDI, with a line that says so.
for line in "knob 33 10" "program 3" "save" "load x.qrb" "savefile x.qrb" "player arpMode 1" "midi x.mid" "press 45"; do
  printf 'render 100\n%s\n' "$line" > "$work/other.score"
  status=0
  "$@" "$work/other.score" > "$work/replay.raw" 2> "$work/replay.txt" || status=$?
  word=${line%% *}
  if [ "$status" -ne 2 ] || [ -s "$work/replay.raw" ] || ! grep -q "^$work/other.score:2: $word" "$work/replay.txt"; then
    echo "'$line': status $status, $(stat -c %s "$work/replay.raw") bytes, message: $(cat "$work/replay.txt")" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "refused as the PC renderer refuses: ${#cases[@]} scores; and 8 commands it cannot play"
