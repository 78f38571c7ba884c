#!/bin/sh
# Checks that the layers of the program include one way down; besides its
# own folder,
#   runtime/  includes nothing of the project;
#   inputs/   only runtime/ and driver/run_state.h;
#   render/   only runtime/, inputs/ and driver/run_state.h;
#   driver/   anything of the four;
#   quotes/   (the companion program) anything of the four; nothing of the
#             four includes quotes/.
# Inside runtime/, each part includes only itself and the parts below it:
#   base/      nothing (failure texts, UTF-8, system calls, the clock);
#   errors/    base/;
#   lines/     base/, errors/;
#   paths/     base/, errors/, lines/;
#   files/     base/, errors/, lines/, paths/;
#   console/   base/, errors/, lines/;
#   terminal/  base/, errors/, lines/, console/;
#   end/       any part.
# A file directly in runtime/, outside every part, is itself a fault.
# Every include of a project header (quoted, or in angle brackets naming one
# of the folders) is checked; each one that points the wrong way is named
# with its file and line, and the check fails.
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

stray=$(find runtime -type f \( -name '*.h' -o -name '*.cc' \) | grep -v -E '^runtime/(base|errors|lines|paths|files|console|terminal|end)/' )
if [ -n "$stray" ]; then
  for file in $stray; do
    echo "include_graph: $file lies in no part of runtime/ (base, errors, lines, paths, files, console, terminal or end)"
  done
  exit 1
fi

# shellcheck disable=SC2086 # one word per file name
awk '
  BEGIN {
    below["base"] = ""
    below["errors"] = "base"
    below["lines"] = "base errors"
    below["paths"] = "base errors lines"
    below["files"] = "base errors lines paths"
    below["console"] = "base errors lines"
    below["terminal"] = "base errors lines console"
    below["end"] = "base errors lines paths files console terminal"
  }
  # The part of runtime/ that `name` lies in, or "" outside every part.
  function part(name,    rest) {
    rest = substr(name, length("runtime/") + 1)
    if (index(rest, "/") == 0) return ""
    sub(/\/.*$/, "", rest)
    return (rest in below) ? rest : ""
  }
  function allowedInRuntime(from, name,    to, n, i, list) {
    to = part(name)
    if (to == "") return 0
    if (to == from) return 1
    n = split(below[from], list, " ")
    for (i = 1; i <= n; i++) if (list[i] == to) return 1
    return 0
  }
  function allowed(layer, name) {
    if (layer == "runtime") return name ~ /^runtime\// && allowedInRuntime(part(FILENAME), name)
    if (index(name, layer "/") == 1) return 1
    if (name ~ /^quotes\//) return 0
    if (layer == "driver" || layer == "quotes") return name ~ /^(driver|inputs|render|runtime)\//
    if (name ~ /^runtime\//) return 1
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
      printf "include_graph: %s:%d: %s must not include \"%s\"\n", FILENAME, FNR, (layer == "runtime" ? "runtime/" part(FILENAME) "/" : layer "/"), name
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
