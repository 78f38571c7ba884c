#!/bin/sh
# Checks that the layers of the program include one way down; besides its
# own folder,
#   runtime/  includes nothing of the project;
#   inputs/   only runtime/ and driver/run_state.h;
#   render/   only runtime/, inputs/ and driver/run_state.h;
#   driver/   anything of the four;
#   quotes/   (the companion program) anything of the four; nothing of the
#             four includes quotes/.
# Every include of a project header (quoted, or in angle brackets naming one
# of the four folders) is checked; each one that points the wrong way is
# named with its file and line, and the check fails.
#
#   sh tests/layering/include_graph.sh SOURCE_DIR
set -u
root=${1:?usage: include_graph.sh SOURCE_DIR}
cd "$root" || exit 2

files=$(find runtime inputs render driver quotes -type f \( -name '*.h' -o -name '*.cc' \) | sort)
if [ -z "$files" ]; then
  echo "include_graph: no sources under $root/runtime, inputs, render, driver or quotes" >&2
  exit 2
fi

# shellcheck disable=SC2086 # one word per file name
awk '
  function allowed(layer, name) {
    if (index(name, layer "/") == 1) return 1
    if (name ~ /^quotes\//) return 0
    if (layer == "driver" || layer == "quotes") return name ~ /^(driver|inputs|render|runtime)\//
    if (name ~ /^runtime\//) return 1
    if (layer == "runtime") return 0
    if (name == "driver/run_state.h") return 1
    if (layer == "render" && name ~ /^inputs\//) return 1
    return 0
  }
  FNR == 1 { checked++ }
  /^[ \t]*#[ \t]*include[ \t]*"/ || /^[ \t]*#[ \t]*include[ \t]*<(driver|inputs|render|runtime|quotes|tests|fuzz|bench)\// {
    name = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", name)
    sub(/[">].*$/, "", name)
    layer = FILENAME
    sub(/\/.*$/, "", layer)
    if (!allowed(layer, name)) {
      printf "include_graph: %s:%d: %s/ must not include \"%s\"\n", FILENAME, FNR, layer, name
      bad++
    }
  }
  END {
    if (bad) {
      printf "include_graph: %d include(s) point up or across the layers\n", bad
      exit 1
    }
    printf "include_graph: %d files of runtime/, inputs/, render/, driver/ and quotes/ include one way down\n", checked
  }
' $files
