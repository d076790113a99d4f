#!/usr/bin/env bash
# Builds the console's SD card folder (target console-package) in an ARM
# build tree made by tools/arm-build.sh, checks it, and starts each packaged
# program briefly in qemu-arm with SDL's dummy video and disk audio drivers.
# With --console-build, the tree of tools/armv4t-build.sh that holds
# synth-fixed for the console's own processor and kernel (on its C library),
# that program goes into the folder too, as synth/console/synth-fixed.gpe.
#   tools/arm-package.sh [BUILD_DIR] [--console-build DIR]
# Checks: both .gpe files are stripped ARM executables; the README is there;
# each program's folder holds its own factory bank (PRG00.QRB .. PRG15.QRB,
# the build's presets/ of its number type); the zip holds the same folder; each program comes up (SDL, video mode,
# audio device) and its audio callback runs, without crashing, for two
# seconds. A program ignores SIGTERM (SDL turns it into a quit event, which
# the program ignores; only START and SELECT end it), so it is killed.
# The console's program, besides: an old-ABI ARMv4T executable, its bank
# the fixed-point one; it starts in qemu-arm -cpu ti925t as far as opening
# the audio, whose thread user-mode QEMU cannot start (LinuxThreads' clone).
set -euo pipefail
cd "$(dirname "$0")/.."
build="" console_build=""
while [ $# -gt 0 ]; do
  case $1 in
    --console-build)
      [ $# -ge 2 ] || { echo "usage: $0 [BUILD_DIR] [--console-build DIR]" >&2; exit 2; }
      console_build=$(realpath -m "$2"); shift ;;
    -*) echo "usage: $0 [BUILD_DIR] [--console-build DIR]" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(realpath -m "${build:-build-arm}")

console_program=""
if [ -n "$console_build" ]; then
  console_program=$console_build/shell/synth-fixed
  [ -x "$console_program" ] ||
    { echo "arm-package: no $console_program (tools/armv4t-build.sh builds it)" >&2; exit 1; }
fi
# The console's program is in the package exactly when it was asked for.
cmake "$build" -DSYNTH_CONSOLE_FIXED_PROGRAM="$console_program" >/dev/null
cmake --build "$build" --target console-package >/dev/null
package=$(sed -n 's/^SYNTH_CONSOLE_PACKAGE_DIR:PATH=//p' "$build/CMakeCache.txt")
sysroot=$(sed -n 's/^SYNTH_ARM_SYSROOT:[A-Z]*=//p' "$build/CMakeCache.txt")
readelf=$(sed -n 's/^CMAKE_READELF:FILEPATH=//p' "$build/CMakeCache.txt")
folder=$package/synth
fail() { echo "arm-package: $*" >&2; exit 1; }

[ -f "$folder/README.txt" ] || fail "no README.txt in $folder"
grep -q 'PRG00.QRB' "$folder/README.txt" || fail "the README does not explain the program slots"
for flavour in float fixed; do
  program=$folder/$flavour/synth-$flavour.gpe
  [ -x "$program" ] || fail "no $program"
  header=$("$readelf" -h "$program")
  echo "$header" | grep -q 'Machine: *ARM$' || fail "$program is not an ARM program"
  echo "$header" | grep -Eq 'Type: *(EXEC|DYN)' || fail "$program is not an executable"
  ! "$readelf" -S "$program" | grep -q '\.debug_' || fail "$program is not stripped"
done
bank_files=()
for flavour in float fixed; do
  for slot in $(seq -w 0 15); do
    slot_file=$folder/$flavour/PRG$slot.QRB
    cmp -s "$slot_file" "$build/presets/$flavour/PRG$slot.QRB" || fail "$slot_file is not the factory program of synth-$flavour"
    bank_files+=("synth/$flavour/PRG$slot.QRB")
  done
done
console_files=()
if [ -n "$console_program" ]; then
  program=$folder/console/synth-fixed.gpe
  [ -x "$program" ] || fail "no $program"
  ! "$readelf" -S "$program" | grep -q '\.debug_' || fail "$program is not stripped"
  bash tests/armv4t/check-abi.sh arm-none-eabi-readelf arm-none-eabi-objdump oabi "$program" >/dev/null ||
    fail "$program is not an old-ABI program"
  "$readelf" -d "$program" 2>/dev/null | grep -q NEEDED && fail "$program needs shared libraries"
  for slot in $(seq -w 0 15); do
    cmp -s "$folder/console/PRG$slot.QRB" "$build/presets/fixed/PRG$slot.QRB" ||
      fail "$folder/console/PRG$slot.QRB is not the factory program of synth-fixed"
    console_files+=("synth/console/PRG$slot.QRB")
  done
  console_files+=(synth/console/synth-fixed.gpe)
  grep -q 'synth/console/synth-fixed.gpe' "$folder/README.txt" || fail "the README does not explain synth/console/"
elif [ -e "$folder/console" ]; then
  fail "$folder/console is there, but no console build was given"
fi
listing=$(cmake -E tar tf "$build/synth-console.zip")
for name in synth/README.txt synth/float/synth-float.gpe synth/fixed/synth-fixed.gpe "${bank_files[@]}" \
            "${console_files[@]}"; do
  echo "$listing" | grep -qx "$name" || fail "the zip lacks $name"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for flavour in float fixed; do
  mkdir -p "$work/$flavour"
  # With its bank, as the menu starts it in its folder: program 0 is loaded.
  cp "$folder/$flavour"/PRG??.QRB "$work/$flavour/"
  # The shell that waits for the killed program reports it; that report
  # goes to /dev/null, the program's own output to output.txt.
  (cd "$work/$flavour"
   status=0
   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$flavour/audio.raw" \
   timeout -s KILL 2 qemu-arm -cpu "${SYNTH_ARM_QEMU_CPU:-arm926}" ${sysroot:+-L "$sysroot"} \
     "$folder/$flavour/synth-$flavour.gpe" > "$work/$flavour/output.txt" 2>&1 || status=$?
   echo "$status" > "$work/$flavour/status") 2>/dev/null
  status=$(cat "$work/$flavour/status")
  # 137: still running when killed, as it should be.
  [ "$status" -eq 137 ] || { cat "$work/$flavour/output.txt" >&2; fail "synth-$flavour.gpe ended with status $status"; }
  [ -s "$work/$flavour/audio.raw" ] || fail "synth-$flavour.gpe started no audio"
done

if [ -n "$console_program" ]; then
  mkdir -p "$work/console"
  cp "$folder/console"/PRG??.QRB "$work/console/"
  status=0
  (cd "$work/console" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
     timeout -s KILL 120 qemu-arm -cpu ti925t "$folder/console/synth-fixed.gpe") > "$work/console/output.txt" 2>&1 ||
    status=$?
  expected="Couldn't start audio: Couldn't create audio thread"
  [ "$status" -eq 1 ] && [ "$(cat "$work/console/output.txt")" = "$expected" ] ||
    { cat "$work/console/output.txt" >&2; fail "console/synth-fixed.gpe ended with status $status, not 1 at its audio thread"; }
fi

echo "console package in $package (zipped: $build/synth-console.zip):"
(cd "$package" && find synth -type f -printf '  %p  %s bytes\n' | sort)
