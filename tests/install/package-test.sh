#!/usr/bin/env bash
# The desktop's .deb as a user gets it, in four steps that CTest runs as
# separate tests (tests/install/CMakeLists.txt):
#   package-test.sh make     BUILD WORK   make the .deb into WORK and unpack it into WORK/root
#   package-test.sh contents WORK SOURCE  programs, manual pages, menu entry, metainfo, icons
#   package-test.sh lintian  WORK         Debian's checks: no error and no warning
#   package-test.sh launcher WORK         the menu entry's launcher and its directory
# Each check that fails says what it found; the step then exits 1 after
# running the rest of its checks.
set -uo pipefail

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  exit 0
}

step=${1:-}
case $step in
make)
  build=$2 work=$3
  rm -rf "$work" && mkdir -p "$work" || exit 1
  cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack made no package" >&2; exit 1; }
  debs=("$work"/synth_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: not one synth_*.deb in $work: ${debs[*]}" >&2; exit 1; }
  dpkg-deb -x "${debs[0]}" "$work/root" || { echo "FAIL: dpkg-deb cannot unpack ${debs[0]}" >&2; exit 1; }
  exit 0
  ;;
esac

work=${2:?usage: $0 STEP WORK ...}
work=$(cd "$work" && pwd) || exit 1  # the program's working directory is compared with paths under it
debs=("$work"/synth_*.deb)
root=$work/root
[ -f "${debs[0]}" ] && [ -d "$root/usr/bin" ] || { echo "FAIL: no unpacked package in $work (run the make step first)" >&2; exit 1; }
deb=${debs[0]}
bin=$root/usr/bin

# The words a text names as options: --long ones and -x short ones, each
# once. A hyphen inside a word (synth-float, sdl12-compat) is not one.
options_in() {
  grep -oE '(^|[][ ,|(=])--?[a-z][a-z0-9-]*' | sed -E 's/^[][ ,|(=]//' | sort -u
}

# A manual page's text as the reader sees the words: roff's \- and font
# changes taken out.
page_text() {
  zcat "$1" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g'
}

# Fails unless every option of a program's --help (and every command of
# synth-program, every score command of the renderers) is named in its page.
help_in_page() {  # program, page file, help text
  local program=$1 page=$2 help=$3 word text
  text=$(page_text "$page")
  for word in $(options_in <<<"$help"); do
    grep -qE -- "(^|[^a-z0-9-])${word}([^a-z0-9-]|$)" <<<"$text" ||
      fail "$program --help names $word, its manual page does not"
  done
  for word in $(awk '/^(Commands|Score):/ {list = 1; next} /^$/ {list = 0} list && /^  [a-z]/ {print $1}' <<<"$help"); do
    grep -qE -- "(^|[^a-z0-9-])${word}([^a-z0-9-]|$)" <<<"$text" ||
      fail "$program --help names the command $word, its manual page does not"
  done
}

case $step in
contents)
  source_dir=$3
  programs=(synth-render-float synth-render-fixed synth-program synth-float synth-fixed)
  for program in synth-float synth-fixed synth-render-float synth-render-fixed synth-program synth-start; do
    [ -x "$bin/$program" ] || fail "no executable $program in usr/bin"
    # Every program has a page, found as man finds it.
    page=$(MANPATH=$root/usr/share/man man -w "$program" 2>&1) || { fail "man -w $program: $page"; continue; }
    case $page in
    "$root"/usr/share/man/man1/*.1.gz) ;;
    *) fail "man -w $program found $page, not a gzipped page of section 1 in the package" ;;
    esac
    warnings=$(MANPATH=$root/usr/share/man MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings "$program" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the page of $program makes man warn: $warnings"
  done
  for program in "${programs[@]}"; do
    help=$("$bin/$program" --help 2>&1) || fail "$program --help exits with status $?"
    [[ $help == usage:* ]] || fail "$program --help does not start with its usage: ${help:0:80}"
    help_in_page "$program" "$(MANPATH=$root/usr/share/man man -w "$program")" "$help"
  done
  for command in show check convert export import list; do
    help=$("$bin/synth-program" "$command" --help 2>&1) || fail "synth-program $command --help exits with status $?"
    help_in_page "synth-program $command" "$root/usr/share/man/man1/synth-program.1.gz" "$help"
  done

  desktop=("$root"/usr/share/applications/*.desktop)
  metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
  [ ${#desktop[@]} -eq 1 ] && [ -f "${desktop[0]}" ] || fail "not one desktop entry: ${desktop[*]}"
  [ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "not one metainfo file: ${metainfo[*]}"
  if [ -f "${desktop[0]}" ] && [ -f "${metainfo[0]}" ]; then
    out=$(desktop-file-validate "${desktop[0]}" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
    out=$(appstreamcli validate --no-net --pedantic "${metainfo[0]}" 2>&1) || fail "appstreamcli validate --pedantic: $out"
    id=$(basename "${desktop[0]}" .desktop)
    [ "$(basename "${metainfo[0]}" .metainfo.xml)" = "$id" ] || fail "the metainfo is not named after the desktop entry's id $id"
    grep -qx "Exec=synth-start" "${desktop[0]}" || fail "the desktop entry does not start synth-start"
    grep -qx "Icon=$id" "${desktop[0]}" || fail "the desktop entry's icon is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "${metainfo[0]}" ||
      fail "the metainfo does not launch $id.desktop"
    version=$(dpkg-deb -f "$deb" Version)
    grep -q "<release version=\"$version\"" "${metainfo[0]}" || fail "the metainfo has no release $version"
    # Each icon is a PNG of the size its directory says, with transparent corners.
    sizes=0
    for icon in "$root"/usr/share/icons/hicolor/*/apps/"$id".png; do
      [ -f "$icon" ] || break
      sizes=$((sizes + 1))
      want=$(basename "$(dirname "$(dirname "$icon")")")
      got=$(identify -format '%m %wx%h' "$icon" 2>&1)
      [ "$got" = "PNG $want" ] || fail "$icon is $got, not PNG $want"
      corner=$(convert "$icon" -format '%[fx:int(255*p{0,0}.a)]' info: 2>&1)
      [ "$corner" = 0 ] || fail "$icon: the corner's alpha is $corner, not transparent"
    done
    for want in 16x16 32x32 48x48 64x64 128x128 256x256; do
      [ -f "$root/usr/share/icons/hicolor/$want/apps/$id.png" ] || fail "no $want icon"
    done
  fi

  for flavour in float fixed; do
    bank=$root/usr/share/synth/factory-bank/$flavour
    for n in $(seq -w 0 15); do
      [ -f "$bank/PRG$n.QRB" ] || fail "no PRG$n.QRB in the $flavour bank"
    done
    out=$("$bin/synth-program" check "$bank"/PRG*.QRB 2>&1) || fail "synth-program check of the $flavour bank: $out"
  done
  for doc in copyright changelog.gz; do
    [ -f "$root/usr/share/doc/synth/$doc" ] || fail "no usr/share/doc/synth/$doc"
  done

  # The LV2 plugin, where the build made one (SYNTH_TEST_LV2=1): its bundle
  # under usr/lib/lv2 with its user interface, found there by lilv with its
  # presets, and the float bank it reads.
  if [ "${SYNTH_TEST_LV2:-0}" = 1 ]; then
    lv2dir=$root/usr/lib/lv2
    for binary in synth.so synth_ui.so; do
      [ -f "$lv2dir/synth.lv2/$binary" ] || fail "no usr/lib/lv2/synth.lv2/$binary"
    done
    [ "$(LV2_PATH=$lv2dir lv2ls 2>&1)" = "http://example.org/synth" ] || fail "lv2ls does not find the packaged plugin"
    presets=$(LV2_PATH=$lv2dir lv2info http://example.org/synth 2>&1 | sed -n '/Presets:/,/^$/p' | tail -n +2 | grep -c '[A-Za-z]')
    [ "$presets" -eq 16 ] || fail "the packaged plugin has $presets presets"
    cmp -s <(cat "$lv2dir"/synth.lv2/bank/PRG*.QRB) <(cat "$root"/usr/share/synth/factory-bank/float/PRG*.QRB) ||
      fail "the plugin's bank is not the float factory bank"
  fi
  finish
  ;;

lintian)
  # --pedantic: the tags of every level are reported; only errors and
  # warnings fail.
  out=$(lintian --pedantic --tag-display-limit 0 --fail-on error,warning "$deb" 2>&1) || fail "lintian: $out"
  finish
  ;;

launcher)
  launcher=$bin/synth-start
  bank=$root/usr/share/synth/factory-bank/float
  cases=$work/launcher
  rm -rf "$cases" && mkdir -p "$cases" || exit 1
  started=()
  cleanup() {
    local pid
    for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  }
  trap cleanup EXIT
  trap "exit 1" TERM INT HUP  # so that cleanup runs on a timeout too

  # Runs the launcher headless with the environment given (env's arguments:
  # -u NAME first, then NAME=VALUE) and waits for synth-float to run in EXPECTED_DIR: SDL's
  # disk driver writes its audio to a relative file, which appears in the
  # program's working directory. Then ends it (the program quits only on
  # its own keys or signals, and the dummy video driver passes no key).
  start_headless() {  # name, expected directory, env arguments...
    local name=$1 expected=$2; shift 2
    local log=$cases/$name.log pid
    env "$@" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=launcher-test.raw \
      SDL_DISKAUDIODELAY=10 JACK_NO_START_SERVER=1 "$launcher" >"$log" 2>&1 &
    pid=$!
    started+=("$pid")
    local waited=0
    while [ ! -s "$expected/launcher-test.raw" ] && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 1200 ]; do
      sleep 0.05
      waited=$((waited + 1))
    done
    if [ ! -s "$expected/launcher-test.raw" ]; then
      fail "$name: synth-float wrote no audio in $expected within 60 s: $(cat "$log")"
    else
      [ "$(readlink "/proc/$pid/cwd")" = "$expected" ] || fail "$name: the program runs in $(readlink "/proc/$pid/cwd"), not $expected"
      [ "$(readlink "/proc/$pid/exe")" = "$bin/synth-float" ] || fail "$name: the process is $(readlink "/proc/$pid/exe"), not synth-float"
    fi
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -f "$expected/launcher-test.raw"
  }
  same_as_bank() {  # name, directory
    local n
    for n in $(seq -w 0 15); do
      cmp -s "$bank/PRG$n.QRB" "$2/PRG$n.QRB" || fail "$1: $2/PRG$n.QRB is not the factory bank's"
    done
  }

  # Where the directory goes: XDG_DATA_HOME when absolute, else ~/.local/share.
  home=$cases/home
  mkdir -p "$home"
  while read -r name xdg expected; do
    case $xdg in
    unset) start_headless "$name" "$expected" -u XDG_DATA_HOME HOME="$home" ;;
    empty) start_headless "$name" "$expected" HOME="$home" XDG_DATA_HOME= ;;
    *) start_headless "$name" "$expected" HOME="$home" XDG_DATA_HOME="$xdg" ;;
    esac
    [ -d "$expected" ] || { fail "$name: no directory $expected"; continue; }
    same_as_bank "$name" "$expected"
    [ "$(find "$home" -maxdepth 1 -iname 'PRG*')" = "" ] || fail "$name: slot files in the home directory"
    rm -rf "$home/.local" "$cases/data"
  done <<EOF
absolute-xdg $cases/data $cases/data/synth
relative-xdg data $home/.local/share/synth
empty-xdg empty $home/.local/share/synth
unset-xdg unset $home/.local/share/synth
EOF

  # The bank is copied once: a slot the player changed or removed stays so,
  # and the directory's slots, in any case and even a dangling link, keep
  # the bank out.
  data=$cases/data
  start_headless first "$data/synth" HOME="$home" XDG_DATA_HOME="$data"
  printf 'not a program' >"$data/synth/PRG03.QRB"
  rm "$data/synth/PRG05.QRB"
  start_headless again "$data/synth" HOME="$home" XDG_DATA_HOME="$data"
  [ "$(cat "$data/synth/PRG03.QRB")" = "not a program" ] || fail "again: the player's PRG03.QRB was replaced"
  [ ! -e "$data/synth/PRG05.QRB" ] || fail "again: the removed PRG05.QRB came back"
  for slot in prg07.qrb dangling; do
    rm -rf "$data"
    mkdir -p "$data/synth"
    if [ "$slot" = dangling ]; then
      ln -s nowhere "$data/synth/PRG00.QRB"
    else
      printf 'mine' >"$data/synth/$slot"
    fi
    start_headless "$slot" "$data/synth" HOME="$home" XDG_DATA_HOME="$data"
    count=$(find "$data/synth" -mindepth 1 | wc -l)
    [ "$count" = 1 ] || fail "$slot: the bank was copied beside the player's slot ($count entries)"
    [ "$slot" != dangling ] || [ "$(readlink "$data/synth/PRG00.QRB")" = nowhere ] || fail "dangling: the link was replaced"
  done

  # Nowhere to go: a clear message, status 1, and no program. (Should the
  # program start all the same, a video driver that does not exist ends it
  # at once, with its own message.)
  : >"$cases/file"
  while read -r name home_value xdg_value; do
    out=$(env HOME="$home_value" XDG_DATA_HOME="$xdg_value" SDL_VIDEODRIVER=no-such-driver "$launcher" 2>&1)
    status=$?
    [ "$status" = 1 ] || fail "$name: status $status, not 1"
    [[ $out == *synth-start:* ]] || fail "$name: no message of synth-start: $out"
  done <<EOF
no-home relative relative
data-is-a-file $cases/file $cases/file
EOF

  # Its arguments are synth-float's.
  out=$(env HOME="$home" XDG_DATA_HOME="$data" "$launcher" --help 2>/dev/null) || fail "synth-start --help: status $?"
  [[ $out == "usage: synth-float"* ]] || fail "synth-start --help is not synth-float's: ${out:0:80}"
  finish
  ;;
*)
  echo "usage: $0 make|contents|lintian|launcher ..." >&2
  exit 2
  ;;
esac
