#!/bin/sh
# `cmake --install` into a fresh prefix puts executables bin/dictumix and
# bin/dictumix-quotes that run from there, their manual pages
# share/man/man1/NAME.1(.gz) holding the pages of the source tree, and
# share/doc/dictumix/copyright (the licence) and changelog.gz, and the
# example set-up and the recipes under share/doc/dictumix/examples/, as the
# source tree holds them.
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

for name in dictumix dictumix-quotes; do
  program=$prefix/bin/$name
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
  page=$source_dir/man/$name.1
  if [ -f "$man1/$name.1.gz" ]; then
    if ! gzip -t "$man1/$name.1.gz"; then
      fail "$man1/$name.1.gz is not a valid gzip file"
    elif ! gzip -dc "$man1/$name.1.gz" | cmp -s - "$page"; then
      fail "$man1/$name.1.gz does not hold man/$name.1"
    fi
    if [ -e "$man1/$name.1" ]; then
      fail "both $man1/$name.1 and its .gz are installed"
    fi
  elif [ -f "$man1/$name.1" ]; then
    if ! cmp -s "$man1/$name.1" "$page"; then
      fail "$man1/$name.1 differs from man/$name.1"
    fi
  else
    fail "no manual page $name.1 in $man1"
  fi
done

doc=$prefix/share/doc/dictumix
if ! grep -q "^License: Expat$" "$doc/copyright" 2>/dev/null; then
  fail "no copyright file $doc/copyright naming the licence"
elif ! grep -Fq " Permission is hereby granted, free of charge" "$doc/copyright"; then
  fail "$doc/copyright does not hold the licence's text"
fi
if [ -f "$doc/changelog.gz" ]; then
  gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q '^dictumix (' ||
    fail "$doc/changelog.gz is not the package's changelog"
elif [ ! -f "$doc/changelog" ]; then
  fail "no changelog in $doc"
fi

for file in dictumix.cfg quotes.txt quote1.num; do
  cmp -s "$doc/examples/$file" "$source_dir/examples/$file" ||
    fail "$doc/examples/$file is not examples/$file"
done
for recipe in profile.d/dictumix.sh update-motd.d/50-dictumix cron.d/dictumix dictumix.service dictumix.timer; do
  cmp -s "$doc/examples/$recipe" "$source_dir/recipes/$recipe" ||
    fail "$doc/examples/$recipe is not recipes/$recipe"
done

exit "$status"
