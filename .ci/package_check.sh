#!/usr/bin/env bash
# Package check: makes the Debian package in a build directory that is
# already built (without sanitizers), checks its name and control fields,
# its copyright file, changelog, example set-up and recipes, runs lintian
# on it (no error and no warning allowed), installs it with dpkg, runs the
# installed programs from PATH, looks their manual pages up with man, and
# removes the package again. It refuses to run where a dictumix package is
# installed already (from this check that was stopped, or the machine's
# own), which it would otherwise replace and then remove.
#
# Usage: .ci/package_check.sh BUILD_DIR
# Debian refuses a statically linked program (lintian's error
# statically-linked-binary): the package is made from a build configured
# with -DDICTUMIX_STATIC=OFF.
#
# Needs root (dpkg -i), cmake's cpack, dpkg-deb, man (man-db), readelf
# (binutils), lintian and, for the Depends of a dynamically linked program,
# dpkg-shlibdeps (dpkg-dev). Reads no standard input.
# Exits non-zero with a message naming the first check that failed.
#
# PACKAGE_CHECK_DPKG_FILTERS may hold extra dpkg filter options (for example
# --path-exclude=/usr/share/man/*); they are taken as if they stood last in
# dpkg's configuration, to try the handling of such exclusions on a machine
# whose dpkg has none.
set -euo pipefail

readonly package=dictumix
repo=$(cd "$(dirname "$0")/.." && pwd)

say() { echo "package check: $*"; }
die() {
  echo "package check: FAILED: $*" >&2
  exit 1
}

(($# == 1)) || die "usage: $0 BUILD_DIR"
[[ -d $1 ]] || die "no build directory $1"
build=$(cd "$1" && pwd)
[[ -f $build/CMakeCache.txt && -f $build/CPackConfig.cmake ]] ||
  die "$build is not a configured build directory (no CMakeCache.txt or CPackConfig.cmake)"
if grep -Eq '^DICTUMIX_SANITIZE:BOOL=(ON|1|TRUE|YES)$' "$build/CMakeCache.txt"; then
  die "$build is a sanitized build; the package is made from a plain one"
fi
[[ -x $build/$package ]] || die "$build/$package is not built yet"
((EUID == 0)) || die "must run as root, to install the package with dpkg"
for tool in cpack dpkg dpkg-deb dpkg-query man readelf lintian; do
  command -v "$tool" >/dev/null ||
    die "$tool is not installed (apt-get install cmake dpkg man-db binutils lintian)"
done
readonly companion=dictumix-quotes
[[ -x $build/$companion ]] || die "$build/$companion is not built yet"
present=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
if [[ -n $present && $present != not-installed && $present != config-files ]]; then
  die "$package $(dpkg-query -W -f='${Version}' "$package") is on this machine ($present): the check would replace it and then remove it; remove it first (dpkg -r $package) or run the check elsewhere"
fi

export DEBIAN_FRONTEND=noninteractive
exec </dev/null

work=$(mktemp -d)
installed_here=false
cleanup() {
  if $installed_here && dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null |
      grep -qx installed; then
    echo "package check: removing $package after a failure" >&2
    dpkg -r "$package" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The version line the program prints, as the source has it.
version_line=$(sed -n 's/.*kVersionLine\[\] = "\([^"]*\)";.*/\1/p' "$repo/driver/program.h")
[[ -n $version_line ]] || die "cannot find kVersionLine in driver/program.h"

# 1. Make the package.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\([^"]*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n $version ]] || die "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
arch=$(dpkg --print-architecture)
rm -f "$build/${package}"_*.deb
say "cpack -G DEB in $build"
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  die "cpack -G DEB failed"
fi
shopt -s nullglob
debs=("$build/${package}"_*.deb)
shopt -u nullglob
expected=${package}_${version}_${arch}.deb
((${#debs[@]} == 1)) || die "cpack made ${#debs[@]} packages named ${package}_*.deb, expected one"
[[ ${debs[0]##*/} == "$expected" ]] ||
  die "the package is named ${debs[0]##*/}, expected $expected (${package}_<version>_<arch>.deb)"
deb=${debs[0]}
say "made $expected"

# 2. Its control fields.
dpkg-deb -I "$deb" >"$work/info" || die "dpkg-deb -I cannot read $expected"
sed 's/^/  /' "$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == "$package" ]] || die "Package is '$(field Package)', expected $package"
[[ $(field Version) == "$version" ]] || die "Version is '$(field Version)', expected $version"
[[ $(field Architecture) == "$arch" ]] ||
  die "Architecture is '$(field Architecture)', expected $arch"
[[ $(field Section) == utils ]] || die "Section is '$(field Section)', expected utils"
[[ -n $(field Maintainer) ]] || die "the package names no Maintainer"
description=$(field Description)
summary=$(head -n 1 <<<"$description")
[[ -n ${summary// /} ]] || die "the Description has no summary line"
(($(wc -l <<<"$description") >= 2)) || die "the Description has no long description"
[[ -z $(field Pre-Depends) ]] || die "Pre-Depends is '$(field Pre-Depends)', expected none"
# The program needs nothing beyond the C library at run time: a statically
# linked one depends on nothing, a dynamically linked one on libc6 alone.
depends=$(field Depends)
interpreter=$(readelf -l "$build/$package" 2>/dev/null | grep -c 'Requesting program interpreter' || true)
IFS=',|' read -r -a alternatives <<<"$depends"
for entry in "${alternatives[@]}"; do
  name=${entry#"${entry%%[![:space:]]*}"}
  name=${name%%[ (]*}
  name=${name%%:*}
  [[ -z $name ]] && continue
  [[ $name == libc6 ]] || die "Depends is '$depends': $name is more than libc6"
done
if ((interpreter == 0)); then
  [[ -z $depends ]] || die "Depends is '$depends': a statically linked program needs nothing"
else
  [[ -n $depends ]] || die "Depends is empty: the dynamically linked program needs libc6"
fi
say "control fields: Section utils, Depends: ${depends:-(none; the program is linked statically)}"

# 3. Its contents: the programs, their manual pages, the copyright file made
# from the licence and the changelog.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
grep -qx "/usr/bin/$package" "$work/contents" || die "$expected holds no /usr/bin/$package"
grep -qx "/usr/bin/$companion" "$work/contents" || die "$expected holds no /usr/bin/$companion"
man_page=$(grep -E "^/usr/share/man/man1/$package\.1(\.gz)?$" "$work/contents" | head -n 1 || true)
[[ -n $man_page ]] || die "$expected holds no /usr/share/man/man1/$package.1[.gz]"
companion_page=$(grep -E "^/usr/share/man/man1/$companion\.1(\.gz)?$" "$work/contents" | head -n 1 || true)
[[ -n $companion_page ]] || die "$expected holds no /usr/share/man/man1/$companion.1[.gz]"
for doc in copyright changelog.gz; do
  grep -qx "/usr/share/doc/$package/$doc" "$work/contents" || die "$expected holds no /usr/share/doc/$package/$doc"
done
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
copyright=$work/unpacked/usr/share/doc/$package/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  die "the copyright file is not in the machine-readable format"
# The licence's text, line by line, indented and with "." for empty lines.
sed -n '/^Permission is hereby granted/,$p' "$repo/LICENSE" | sed -e 's/^$/./' -e 's/^/ /' >"$work/licence"
grep -Fqf "$work/licence" "$copyright" || die "the copyright file does not hold the text of LICENSE"
diff <(sed -n '/^ Permission is hereby granted/,$p' "$copyright") "$work/licence" >/dev/null ||
  die "the copyright file's licence text differs from LICENSE"
gzip -dc "$work/unpacked/usr/share/doc/$package/changelog.gz" | head -n 1 |
  grep -q "^$package ($version) " || die "the changelog does not begin with $package ($version)"
say "copyright from LICENSE, changelog for $version"

# The example set-up and the recipes, as the source tree holds them.
examples=$work/unpacked/usr/share/doc/$package/examples
for file in dictumix.cfg quotes.txt quote1.num; do
  cmp -s "$examples/$file" "$repo/examples/$file" || die "$expected holds no examples/$file as the source has it"
done
for recipe in profile.d/dictumix.sh update-motd.d/50-dictumix cron.d/dictumix dictumix.service dictumix.timer; do
  cmp -s "$examples/$recipe" "$repo/recipes/$recipe" || die "$expected holds no examples/$recipe as recipes/ has it"
done
say "the example set-up and the recipes in /usr/share/doc/$package/examples"

# 3a. lintian: no error, no warning (the notes, I:, are shown).
lintian --allow-root -I "$deb" >"$work/lintian" 2>&1 || true
sed 's/^/  lintian: /' "$work/lintian"
if grep -q '^[EW]: ' "$work/lintian"; then
  die "lintian reports errors or warnings on $expected"
fi
say "lintian: no error, no warning"

# dpkg may be set up to leave manual pages out (path-exclude in
# /etc/dpkg/dpkg.cfg.d/, as on minimal images). Its filters are read in its
# own order, the last matching one deciding; a path-include on the command
# line comes after them all and brings the page back.
read -r -a extra_filters <<<"${PACKAGE_CHECK_DPKG_FILTERS:-}"
filter_lines() {
  local file files=()
  for file in /etc/dpkg/dpkg.cfg.d/*; do
    [[ ${file##*/} =~ ^[0-9a-zA-Z_-]+$ ]] && files+=("$file")
  done
  files+=(/etc/dpkg/dpkg.cfg "${HOME:-/root}/.dpkg.cfg")
  for file in "${files[@]}"; do
    [[ -f $file ]] || continue
    sed -nE 's/^[[:space:]]*(path-(ex|in)clude)[[:space:]]*[=[:space:]][[:space:]]*([^[:space:]]+).*/\1 \3/p' "$file"
  done
  local option
  for option in "${extra_filters[@]}"; do
    [[ $option =~ ^--(path-(ex|in)clude)=(.+)$ ]] &&
      echo "${BASH_REMATCH[1]} ${BASH_REMATCH[3]}"
  done
}
dpkg_keeps() {
  local path=$1 keep=true kind pattern
  while read -r kind pattern; do
    # shellcheck disable=SC2053 # the pattern is a glob, as for dpkg
    if [[ $path == $pattern ]]; then
      if [[ $kind == path-exclude ]]; then keep=false; else keep=true; fi
    fi
  done < <(filter_lines)
  $keep
}
dpkg_options=("${extra_filters[@]}")
dpkg_keeps "/usr/bin/$package" || die "dpkg's path filters exclude /usr/bin/$package"
for page in "$man_page" "$companion_page"; do
  if ! dpkg_keeps "$page"; then
    say "dpkg's configuration excludes $page (path-exclude); installing it with --path-include"
    dpkg_options+=("--path-include=$page")
  fi
done

# 4. Install it.
say "dpkg -i $expected"
installed_here=true
if ! dpkg "${dpkg_options[@]}" -i "$deb" >"$work/dpkg.log" 2>&1; then
  cat "$work/dpkg.log" >&2
  die "dpkg -i $expected failed"
fi
[[ $(dpkg-query -W -f='${db:Status-Status}' "$package") == installed ]] ||
  die "dpkg -i left $package not installed"
[[ -x /usr/bin/$package ]] || die "dpkg -i left no executable /usr/bin/$package"
[[ -f $man_page ]] || die "dpkg -i left no $man_page"
[[ -x /usr/bin/$companion ]] || die "dpkg -i left no executable /usr/bin/$companion"
[[ -f $companion_page ]] || die "dpkg -i left no $companion_page"

# 5. The installed program, found on PATH.
hash -r
found=$(command -v "$package" || true)
[[ $found == "/usr/bin/$package" ]] ||
  die "$package on PATH is '${found:-nothing}', not the packaged /usr/bin/$package"
set +e
"$package" --version >"$work/version.out" 2>&1
rc=$?
set -e
((rc == 0)) || die "$package --version exited with $rc: $(tr -d '\r' <"$work/version.out")"
grep -Fq -- "$version_line" "$work/version.out" ||
  die "$package --version printed '$(tr -d '\r' <"$work/version.out")', not '$version_line'"
say "$package --version: $version_line"
companion_version=$(sed -n 's/.*kQuotesVersionLine\[\] = "\([^"]*\)";.*/\1/p' "$repo/quotes/program.h")
[[ -n $companion_version ]] || die "cannot find kQuotesVersionLine in quotes/program.h"
[[ $(command -v "$companion" || true) == "/usr/bin/$companion" ]] ||
  die "$companion on PATH is not the packaged /usr/bin/$companion"
[[ $("$companion" --version 2>&1) == "$companion_version" ]] ||
  die "$companion --version does not print '$companion_version'"
say "$companion --version: $companion_version"

# 6. Its manual page.
if ! where=$(man -w "$package" 2>&1); then
  die "man -w $package finds no page: $where"
fi
[[ $where == "$man_page" ]] || die "man -w $package gives '$where', not the packaged $man_page"
say "man -w $package: $where"
if ! where=$(man -w "$companion" 2>&1); then
  die "man -w $companion finds no page: $where"
fi
[[ $where == "$companion_page" ]] || die "man -w $companion gives '$where', not the packaged $companion_page"
say "man -w $companion: $where"

# 7. A run on a small example of its own.
example=$work/example
mkdir "$example"
printf '%s\r\n' 'Package check' 'Example' bulletin.ans bulletin.asc quotes.txt \
  '' 'The end' 'A quotation' '' '' >"$example/check.cfg"
printf 'First line\376Second line\376\376\376\376\376Someone\r\nKnow thyself.\r\n' \
  >"$example/quotes.txt"
printf ' 1 \r\n' >"$example/quote1.num"
set +e
(cd "$example" && timeout 60 "$companion" check check.cfg) >"$work/check.out" 2>&1
rc=$?
set -e
if ((rc != 0)) || [[ $(cat "$work/check.out") != "quote1.num: next run shows record 1 of 2" ]]; then
  cat "$work/check.out" >&2
  die "$companion check check.cfg on the example exited with $rc"
fi
say "$companion check on the example: $(cat "$work/check.out")"
set +e
(cd "$example" && timeout 60 "$package" check.cfg) >"$work/run.out" 2>&1
rc=$?
set -e
if ((rc != 0)); then
  tr -d '\r' <"$work/run.out" | tail -n 5 >&2
  die "$package check.cfg on the example exited with $rc"
fi
say "$package on the example: exit 0 (quote1.num now: $(tr -d '\r\n' <"$example/quote1.num"))"

# 8. Remove it.
say "dpkg -r $package"
installed_here=false
if ! dpkg -r "$package" >"$work/dpkg.log" 2>&1; then
  cat "$work/dpkg.log" >&2
  die "dpkg -r $package failed"
fi
status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || echo not-installed)
[[ $status == not-installed || $status == config-files ]] ||
  die "after dpkg -r, $package is still '$status'"
[[ ! -e /usr/bin/$package ]] || die "after dpkg -r, /usr/bin/$package is still there"
[[ ! -e $man_page ]] || die "after dpkg -r, $man_page is still there"
[[ ! -e /usr/bin/$companion ]] || die "after dpkg -r, /usr/bin/$companion is still there"
hash -r

say "passed"
