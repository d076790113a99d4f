#!/usr/bin/env bash
# Renders one score with the PC renderer and with the ARM renderer (through
# the emulator) and requires the same bytes: the audio, every file the score
# wrote (program slots and saved programs) and what the renderers printed.
#   compare-renders.sh FIXTURE_DIR PC_RENDERER ARM_RENDERER SCORE WORK_DIR
# Both run in a fresh working directory of their own holding a copy of the
# program files in FIXTURE_DIR, so that scores can load damaged files too.
# The Q20 build is integer arithmetic and the float build IEEE single
# precision on both machines, so any difference is a defect.
set -euo pipefail

[ $# -eq 5 ] || { echo "usage: $0 FIXTURE_DIR PC_RENDERER ARM_RENDERER SCORE WORK_DIR" >&2; exit 2; }
fixtures=$1 pc=$2 arm=$3 score=$4 work=$5

rm -rf "$work"
for side in pc arm; do
  mkdir -p "$work/$side"
  cp "$fixtures"/*.qrb "$work/$side/"
  renderer=$pc
  [ "$side" = arm ] && renderer=$arm
  status=0
  (cd "$work/$side" && "$renderer" --raw -o audio.raw "$score" > stdout.txt 2> stderr.txt) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the $side renderer failed with status $status:" >&2
    cat "$work/$side/stderr.txt" >&2
    exit 1
  fi
done

# A score that renders (nearly) nothing would compare silence with silence:
# at least half a second's worth of bytes must be sound. (A score may be
# mostly silence: the fixed-point engine decays to exact zeros.)
bytes=$(stat -c %s "$work/pc/audio.raw")
nonzero=$(tr -d '\0' < "$work/pc/audio.raw" | wc -c)
if [ "$bytes" -eq 0 ] || [ "$nonzero" -lt 44100 ]; then
  echo "the score renders too little sound to compare: $nonzero of $bytes bytes are not zero" >&2
  exit 1
fi

pc_files=$(cd "$work/pc" && ls -A)
arm_files=$(cd "$work/arm" && ls -A)
if [ "$pc_files" != "$arm_files" ]; then
  echo "the renderers left different files:" >&2
  diff <(echo "$pc_files") <(echo "$arm_files") >&2 || true
  exit 1
fi

sample() {  # file, sample index: the signed 16-bit value there
  od -An -t d2 -j $(($2 * 2)) -N 2 "$1" | tr -d ' '
}

different=0
for name in $pc_files; do
  if cmp -s "$work/pc/$name" "$work/arm/$name"; then
    continue
  fi
  different=1
  if [ "$name" = audio.raw ] && [ "$(stat -c %s "$work/arm/audio.raw")" -ne "$bytes" ]; then
    echo "audio differs in length: PC $bytes bytes, ARM $(stat -c %s "$work/arm/audio.raw") bytes" >&2
  elif [ "$name" = audio.raw ]; then
    # cmp exits 1 on a difference, which pipefail would turn into the end
    # of the script before the message below.
    first=$( (cmp "$work/pc/audio.raw" "$work/arm/audio.raw" || true) | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
    index=$(((first - 1) / 2))
    count=$( (cmp -l "$work/pc/audio.raw" "$work/arm/audio.raw" || true) | awk '{ print int(($1 - 1) / 2) }' | uniq | wc -l)
    echo "audio differs in $count of $((bytes / 2)) samples; the first is sample $index" \
         "(PC $(sample "$work/pc/audio.raw" "$index"), ARM $(sample "$work/arm/audio.raw" "$index"))" >&2
  else
    echo "$name differs:" >&2
    cmp "$work/pc/$name" "$work/arm/$name" >&2 || true
  fi
done
[ "$different" -eq 0 ] || exit 1
echo "identical: $((bytes / 2)) samples and $(echo "$pc_files" | wc -w) files"
