#!/bin/sh
# The manual page formats without a single groff warning, and its
# DIAGNOSTICS list every failure message of the program word for word, with
# the program's own version line and key prompt.
#
# Usage: man_page_test.sh SOURCE_DIR
# Exit status 77 (skipped) when groff is not installed.
set -u

source_dir=$1
page=$source_dir/man/dictumix.1
status=0

fail() {
  echo "FAIL: $*" >&2
  status=1
}

if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed; skipping" >&2
  exit 77
fi

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# Warnings come on the standard error; there must be none.
groff -man -Tutf8 -ww -z "$page" 2>"$work/warnings"
rc=$?
if [ "$rc" -ne 0 ]; then
  fail "groff exited with $rc"
fi
if [ -s "$work/warnings" ]; then
  fail "groff warns about $page:"
  cat "$work/warnings" >&2
fi

# Plain text with every paragraph on one line, so no phrase is broken or
# stretched by filling.
LC_ALL=C groff -man -Tascii -P-cbou -rLL=4000n "$page" >"$work/page.txt" 2>/dev/null

# The failure table as the program has it: lines like
# {failure::kIllegalFunctionCall, "Illegal function call"},
# The table names each number; the header gives the names their numbers.
sed -n 's/^inline constexpr int \(k[A-Za-z]*\) = \([0-9][0-9]*\);.*/\1 \2/p' \
  "$source_dir/runtime/run_time_error.h" >"$work/numbers"
sed -n 's/^ *{failure::\(k[A-Za-z]*\), "\([^"]*\)"},.*/\1 \2/p' \
  "$source_dir/runtime/run_time_error.cc" |
  while read -r name message; do
    printf '%s %s\n' "$(awk -v n="$name" '$1 == n { print $2 }' "$work/numbers")" "$message"
  done >"$work/messages"
count=$(wc -l <"$work/messages")
if [ "$count" -lt 20 ]; then
  fail "found only $count failure messages in runtime/run_time_error.cc; has its table changed form?"
fi
while read -r number message; do
  # In DIAGNOSTICS each entry is the number as a tag, then the message.
  if ! grep -Fqx -- "       $number$(printf '%*s' $((4 - ${#number})) '')$message" "$work/page.txt"; then
    fail "DIAGNOSTICS has no entry \"$number $message\""
  fi
done <"$work/messages"

# Texts the program prints, quoted in the page.
quoted() {
  name=$1
  file=$2
  text=$(sed -n "s/.*$name\[\] = \"\([^\"]*\)\";.*/\1/p" "$source_dir/$file")
  if [ -z "$text" ]; then
    fail "cannot find $name in $file"
  elif ! grep -Fq -- "\"$text\"" "$work/page.txt"; then
    fail "the page does not quote $name: \"$text\""
  fi
}
quoted kVersionLine driver/program.h
quoted kKeyPrompt runtime/program_end.cc
if ! grep -Fq -- "in module DICTUM10 at address SSSS:OOOO" "$work/page.txt"; then
  fail "the page does not show the form of the failure report"
fi

exit "$status"
