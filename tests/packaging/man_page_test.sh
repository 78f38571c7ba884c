#!/bin/sh
# The manual pages format without a single groff or man warning; the page of
# dictumix lists every failure message of the program word for word, with the
# program's own version line and key prompt; the page of dictumix-quotes
# lists every message of its check; every command that they and the README
# give for looking at the ANSI file puts the terminal's colours back.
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
for checked in "$page" "$source_dir/man/dictumix-quotes.1"; do
  groff -man -Tutf8 -ww -z "$checked" 2>"$work/warnings"
  rc=$?
  if [ "$rc" -ne 0 ]; then
    fail "groff exited with $rc"
  fi
  if [ -s "$work/warnings" ]; then
    fail "groff warns about $checked:"
    cat "$work/warnings" >&2
  fi
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man --warnings -l "$checked" 2>"$work/warnings" >/dev/null
    if [ -s "$work/warnings" ]; then
      fail "man --warnings warns about $checked:"
      cat "$work/warnings" >&2
    fi
  fi
done

# Plain text with every paragraph on one line, so no phrase is broken or
# stretched by filling.
LC_ALL=C groff -man -Tascii -P-cbou -rLL=4000n "$page" >"$work/page.txt" 2>/dev/null

# The failure table as the program has it: lines like
# {failure::kIllegalFunctionCall, "Illegal function call"},
# The table names each number; the header gives the names their numbers.
sed -n 's/^inline constexpr int \(k[A-Za-z]*\) = \([0-9][0-9]*\);.*/\1 \2/p' \
  "$source_dir/runtime/base/failure_messages.h" >"$work/numbers"
sed -n 's/^ *{failure::\(k[A-Za-z]*\), "\([^"]*\)"},.*/\1 \2/p' \
  "$source_dir/runtime/base/failure_messages.cc" |
  while read -r name message; do
    printf '%s %s\n' "$(awk -v n="$name" '$1 == n { print $2 }' "$work/numbers")" "$message"
  done >"$work/messages"
count=$(wc -l <"$work/messages")
if [ "$count" -lt 20 ]; then
  fail "found only $count failure messages in runtime/base/failure_messages.cc; has its table changed form?"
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
quoted kKeyPrompt runtime/end/program_end.cc
if ! grep -Fq -- "in module DICTUM10 at address SSSS:OOOO" "$work/page.txt"; then
  fail "the page does not show the form of the failure report"
fi

# Every message of dictumix-quotes check, by fixed words of it that stand in
# the sources of its steps (quotes/check*) as they are: in the source, and in
# the page.
LC_ALL=C groff -man -Tascii -P-cbou -rLL=4000n "$source_dir/man/dictumix-quotes.1" >"$work/quotes.txt" 2>/dev/null
for words in "cannot open the configuration file:" \
  "cannot be read:" \
  "holds a bare LF (an LF without CR, which does not end a line): is the file's line end " \
  "CR LF? A run reads" \
  "starts with a UTF-8 byte order mark: a run shows it as" \
  "holds UTF-8 text:" "header too wide: lines 1 and 2 hold" "the subtitle is" \
  "is empty" "as a run reads it" \
  " ends in a blank" " begins with a blank" ", which is part of the name" \
  "make every line end CR LF:" "convert the file to code page 437:" \
  "is not a valid file name:" "cannot be written:" \
  "cannot open the quote file" "the ANSI file is the configuration file" \
  "the plain file is the configuration file" "the plain file is the ANSI file of line 3" \
  "the configuration file is the counter file " "is the counter file " \
  "before anything is written, and the quotations are kept" \
  "in a directory others may write to, which a run does not " "on the way to it is " " leads to " \
  "(another user may have linked it there)" "(another user may have put it there)" \
  "is a FIFO: check does not read it; a run waits as long as its writer stalls" \
  "is a device: check does not read it; a run reads whatever it gives, or waits for it" \
  "is a FIFO: a run writes the bulletin to the program reading it" \
  "the record is empty, so the bulletin shows no quotation" \
  " are shown (six quotation lines and the attribution)" \
  " fit, the rest covers the frame's right border or is cut" "quotation line " \
  " fit: the run showing it fails with" \
  "cannot be read: the run reaching it fails with" \
  "the quote file holds no record:" \
  "cannot open the counter file" \
  "the counter file cannot be written:" \
  "the counter file holds no digit, so it reads as 0" \
  ": no quotation is shown and the counter stays 0; write 1 into the file to start the rotation" \
  "the counter is 32767, out of range: the next run fails with" \
  "may write: runs of " \
  " is not there yet, in a directory that " \
  "next run shows record"; do
  if ! cat "$source_dir"/quotes/check* | grep -Fq -- "$words"; then
    fail "quotes/check* have no message \"$words\"; update this list and the page"
  elif ! grep -Fq -- "$words" "$work/quotes.txt"; then
    fail "dictumix-quotes.1 does not list the check message \"$words\""
  fi
done

# The ANSI file ends in its last colour: every command the README and the
# pages give for looking at it on a terminal puts the terminal's colours
# back after it, so that the shell is not left bold cyan on blue.
for doc in "$source_dir/README.md" "$page" "$source_dir/man/dictumix-quotes.1"; do
  case $doc in
    *.1) MANWIDTH=1000 man -l "$doc" >"$work/doc.txt" 2>/dev/null ;;
    *) cp "$doc" "$work/doc.txt" ;;
  esac
  grep -n 'iconv -f CP437 -t UTF-8 [^ ]*bulletin\.ans' "$work/doc.txt" |
    grep -Fv -e '\033[0m' -e 'tput sgr0' >"$work/bare" &&
    fail "${doc##*/} shows the ANSI file without putting the colours back: $(cat "$work/bare")"
done
exit "$status"
