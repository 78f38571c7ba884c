#!/bin/sh
# `cmake --install` into a fresh prefix puts an executable bin/dictumix that
# runs from there and the manual page share/man/man1/dictumix.1(.gz) holding
# the page of the source tree.
#
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -u

cmake=$1
build_dir=$2
source_dir=$3
status=0

fail() {
  echo "FAIL: $*" >&2
  status=1
}

prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT

if ! "$cmake" --install "$build_dir" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  echo "FAIL: cmake --install $build_dir --prefix $prefix failed" >&2
  exit 1
fi
rm -f "$prefix.log"

program=$prefix/bin/dictumix
if [ ! -f "$program" ] || [ ! -x "$program" ]; then
  fail "no executable $program"
else
  # The installed copy must run on its own, away from the build tree.
  (cd "$prefix" && "$program" --version </dev/null >/dev/null 2>&1)
  rc=$?
  if [ "$rc" -ne 0 ]; then
    fail "$program --version exited with $rc"
  fi
fi

man1=$prefix/share/man/man1
page=$source_dir/man/dictumix.1
if [ -f "$man1/dictumix.1.gz" ]; then
  if ! gzip -t "$man1/dictumix.1.gz"; then
    fail "$man1/dictumix.1.gz is not a valid gzip file"
  elif ! gzip -dc "$man1/dictumix.1.gz" | cmp -s - "$page"; then
    fail "$man1/dictumix.1.gz does not hold man/dictumix.1"
  fi
  if [ -e "$man1/dictumix.1" ]; then
    fail "both $man1/dictumix.1 and its .gz are installed"
  fi
elif [ -f "$man1/dictumix.1" ]; then
  if ! cmp -s "$man1/dictumix.1" "$page"; then
    fail "$man1/dictumix.1 differs from man/dictumix.1"
  fi
else
  fail "no manual page in $man1"
fi

exit "$status"
