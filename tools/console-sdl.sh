#!/usr/bin/env bash
# Builds SDL 1.2 for the console's C library: Debian's source package
# libsdl1.2, static, old ABI, ARMv4T, compiled by the wrappers of
# tools/console-libc.sh and installed into the same sysroot
# (LIBC_DIR/sysroot/usr: libSDL.a, the headers, sdl.pc). Only what the
# console has or the tests need is built: the framebuffer console video,
# OSS audio, the Linux joystick driver (the console's buttons), the dummy
# video and audio drivers, POSIX threads (LinuxThreads). Fixes to SDL's
# source, if it ever needs any, go into tools/console-sdl/patches/ and are
# applied after Debian's own.
#
# The source package is fetched once into LIBC_DIR/sdl-source with a
# private apt configuration (a deb-src line for the machine's own mirror,
# lists kept in that directory), so the machine's apt setup is left alone.
# The library is rebuilt only when the source, the C library, the fixes or
# this recipe change.
#   tools/console-sdl.sh LIBC_DIR [JOBS]
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 LIBC_DIR [JOBS]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
libc=$(cd "$1" && pwd)
jobs=${2:-4}
sysroot=$libc/sysroot
cc=$libc/bin/arm-console-linux-gcc
[ -x "$cc" ] && [ -f "$sysroot/usr/lib/libc.a" ] ||
  { echo "console-sdl: $libc holds no console C library (tools/console-libc.sh $libc)" >&2; exit 1; }
prefix=arm-none-eabi-

# Debian's archive as the machine's apt sees it: the first deb URI of
# bookworm (the same mirror, so the source matches the binary packages).
src=$libc/sdl-source
if ! ls "$src"/libsdl1.2_*.dsc >/dev/null 2>&1; then
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
           grep -m1 '/debian/$' || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian/
  rm -rf "$src"
  mkdir -p "$src/apt/lists/partial" "$src/apt/cache/archives/partial"
  echo "deb-src $mirror bookworm main" > "$src/apt/sources.list"
  apt_private=(-o Dir::Etc::SourceList="$src/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
               -o Dir::State::Lists="$src/apt/lists" -o Dir::Cache="$src/apt/cache" -o Debug::NoLocking=1
               -o APT::Sandbox::User=root)
  if ! apt-get "${apt_private[@]}" -qq update >"$src/apt.log" 2>&1 ||
     ! (cd "$src" && apt-get "${apt_private[@]}" -qq source --download-only libsdl1.2 >>"$src/apt.log" 2>&1); then
    cat "$src/apt.log" >&2
    echo "console-sdl: could not fetch Debian's source package libsdl1.2 from $mirror" >&2
    rm -rf "$src"
    exit 1
  fi
  rm -rf "$src/apt"
fi
dsc=$(ls "$src"/libsdl1.2_*.dsc)
orig=$(ls "$src"/libsdl1.2_*.orig.tar.*)
debian=$(ls "$src"/libsdl1.2_*.debian.tar.*)

patches=()
for p in "$here"/console-sdl/patches/*.patch; do
  [ -e "$p" ] && patches+=("$p")
done
recipe=1
stamp="$recipe $(basename "$dsc") $(cat "$libc/stamp") $(cat "${patches[@]}" /dev/null "$0" | sha256sum | cut -c1-16)"
if [ -f "$sysroot/usr/lib/libSDL.a" ] && [ "$(cat "$libc/stamp-sdl" 2>/dev/null)" = "$stamp" ]; then
  exit 0
fi

rm -rf "$libc/sdl-build" "$sysroot/usr/include/SDL" "$sysroot"/usr/lib/libSDL* \
  "$sysroot/usr/lib/pkgconfig/sdl.pc" "$libc/stamp-sdl"
build=$libc/sdl-build
mkdir -p "$build"
tar -xf "$orig" -C "$build" --strip-components=1
tar -xf "$debian" -C "$build"
# Debian's own fixes (security fixes among them), in their order, then ours.
while read -r p; do
  case $p in ''|'#'*) continue ;; esac
  patch -s -d "$build" -p1 < "$build/debian/patches/$p"
done < "$build/debian/patches/series"
for p in "${patches[@]}"; do
  patch -s -d "$build" -p1 < "$p"
done

# Every driver and subsystem not named is off, so that configure finds
# nothing of the build machine (it looks for X11, ALSA, ... by name).
# gettimeofday, not clock_gettime, is SDL's default clock: the console's
# kernel has no clock_gettime.
log=$libc/sdl-build.log
(
  cd "$build"
  ./configure --host=arm-linux --build="$(uname -m)-pc-linux-gnu" --prefix="$sysroot/usr" \
    --disable-shared --enable-static \
    --enable-video-fbcon --enable-video-dummy --enable-oss --enable-dummyaudio \
    --enable-joystick --enable-threads --enable-pthreads --enable-timers \
    --disable-cdrom --disable-loadso --disable-sdl-dlopen --disable-assembly --disable-nasm --disable-altivec \
    --disable-alsa --disable-esd --disable-pulseaudio --disable-arts --disable-nas --disable-diskaudio \
    --disable-video-x11 --disable-dga --disable-video-dga --disable-video-photon --disable-video-directfb \
    --disable-video-ps2gs --disable-video-ps3 --disable-video-svga --disable-video-vgl --disable-video-wscons \
    --disable-video-xbios --disable-video-gem --disable-video-opengl --disable-video-caca --disable-video-aalib \
    --disable-video-nanox --disable-video-qtopia --disable-video-picogui --disable-video-ggi \
    --disable-input-events --disable-input-tslib --disable-pth --disable-clock_gettime \
    --disable-rpath --disable-screensaver \
    CC="$cc" AR=${prefix}ar RANLIB=${prefix}ranlib NM=${prefix}nm STRIP=${prefix}strip \
    CFLAGS="-O2 -g0 -ffunction-sections -fdata-sections"
  make -j"$jobs"
  make install
) > "$log" 2>&1 || {
  tail -30 "$log" >&2
  echo "console-sdl: SDL's build failed; the whole log is $log" >&2
  exit 1
}
# What the build is meant to have, read from SDL's own configuration: a
# driver configure quietly dropped would otherwise show only on the console.
config=$sysroot/usr/include/SDL/SDL_config.h
for driver in SDL_VIDEO_DRIVER_FBCON SDL_VIDEO_DRIVER_DUMMY SDL_AUDIO_DRIVER_OSS SDL_AUDIO_DRIVER_DUMMY \
              SDL_JOYSTICK_LINUX SDL_THREAD_PTHREAD SDL_TIMER_UNIX; do
  grep -q "^#define $driver 1" "$config" || { echo "console-sdl: SDL was configured without $driver" >&2; exit 1; }
done
for driver in SDL_VIDEO_DRIVER_X11 SDL_AUDIO_DRIVER_ALSA SDL_AUDIO_DRIVER_DISK SDL_LOADSO_DLOPEN; do
  ! grep -q "^#define $driver 1" "$config" || { echo "console-sdl: SDL was configured with $driver" >&2; exit 1; }
done
rm -rf "$build"
echo "$stamp" > "$libc/stamp-sdl"
