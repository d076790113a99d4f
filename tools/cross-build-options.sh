# The command line the cross builds share (tools/arm-build.sh,
# tools/web-build.sh), sourced with the script's arguments:
#   [BUILD_DIR] [--host-build DIR] [--FLAG...] [-- CMAKE_ARGS...]
# Before sourcing, the script sets build (its default tree), usage (the
# line that follows "usage: SCRIPT") and flags (the names of the --FLAGs it
# takes, each also a variable it has set to 0). Leaves build and host as
# absolute paths (host by default BUILD_DIR/host), each flag given at 1,
# and extra with the CMAKE_ARGS. Bad usage exits with status 2.
host=""
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --host-build)
      [ $# -ge 2 ] || { echo "usage: $0 $usage" >&2; exit 2; }
      host=$2; shift ;;
    --) shift; extra=("$@"); break ;;
    -*)
      known=0
      for flag in "${flags[@]}"; do
        if [ "$1" = "--$flag" ]; then printf -v "$flag" 1; known=1; fi
      done
      [ "$known" -eq 1 ] || { echo "usage: $0 $usage" >&2; exit 2; }
      ;;
    *) build=$1 ;;
  esac
  shift
done
build=$(realpath -m "$build")
[ -n "$host" ] || host=$build/host
host=$(realpath -m "$host")
