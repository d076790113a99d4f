#!/usr/bin/env bash
# synth-fixed of the console build, started in user-mode QEMU with SDL's
# dummy video driver, in an empty folder as the console's menu would start
# it. It comes as far as emulation lets it: SDL's video starts, the program
# looks for its slot and the console's buttons (the Linux joystick driver),
# then opens the audio, whose thread cannot start here: LinuxThreads makes
# its threads with clone() flags of a 2.4 kernel (no CLONE_THREAD), which
# qemu-user refuses with EINVAL. The program must say so and end with
# status 1, having written nothing. With the console's OSS driver and no
# /dev/dsp it must say that no audio device is there.
#   console-start.sh WORK_DIR EMULATOR... PROGRAM
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 WORK_DIR EMULATOR... PROGRAM" >&2; exit 2; }
work=$1
shift
failed=0

# run NAME EXPECTED_MESSAGE [ENV...]: the message must be the whole of the
# standard error, the status 1, the folder empty.
run() {
  local name=$1 expected=$2
  shift 2
  local dir=$work/$name
  rm -rf "$dir"
  mkdir -p "$dir/folder"
  local status=0
  (cd "$dir/folder" && exec env SDL_VIDEODRIVER=dummy "$@") > "$dir/out" 2> "$dir/err" || status=$?
  if [ "$status" -ne 1 ]; then
    echo "$name: status $status, not 1" >&2
    failed=1
  fi
  if [ "$(cat "$dir/err")" != "$expected" ]; then
    echo "$name: the messages are not '$expected':" >&2
    cat "$dir/err" >&2
    failed=1
  fi
  if [ -n "$(ls -A "$dir/folder")" ]; then
    echo "$name: left files behind: $(ls -A "$dir/folder")" >&2
    failed=1
  fi
}

# The emulator's -strace goes to its log (-D), away from the messages.
emulator=("${@:1:$#-1}")
program=$(realpath "${!#}")
trace=$work/dummy-audio.strace
rm -f "$trace"
run dummy-audio "Couldn't start audio: Couldn't create audio thread" \
  SDL_AUDIODRIVER=dummy "${emulator[@]}" -D "$trace" -strace "$program"
for call in 'stat64("PRG00.QRB"' 'stat64("/dev/input/js0"' 'clone(CLONE_VM|CLONE_FS|CLONE_FILES|CLONE_SIGHAND,'; do
  grep -qF "$call" "$trace" || { echo "dummy-audio: the program never called $call" >&2; failed=1; }
done
grep -q 'clone(.*= -1 errno=22' "$trace" ||
  { echo "dummy-audio: the thread's clone did not fail with EINVAL; then why did the audio not start?" >&2; failed=1; }

if [ -e /dev/dsp ]; then
  echo "this machine has /dev/dsp: the OSS driver's failure without one is not tried"
else
  run oss-without-device "Couldn't start audio: no audio device available (SDL found none that it can use)" \
    "${emulator[@]}" "$program"
fi
exit $failed
