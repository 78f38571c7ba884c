#!/usr/bin/env bash
# Measures whole runs of the program against its performance targets, each as
# a ratio to a baseline taken in the same run on the same machine:
#   1 start-up         a run over a 1,000-record quote file, in user-space
#                      instructions, against cat of the same file (limit 1.5)
#   2 reading lines    extra instructions per extra byte read when the last
#                      reachable record is selected instead of the first (limit 1)
#   3 no wasted passes a counter of 32766 over a one-record file against a
#                      counter of 1 (limit 2)
#   4 memory           peak resident memory for a 1 KB and a 100 MB quote file
#                      (limit 2 MiB, and the same for both within 64 KiB)
#   5 buffered writes  system calls per file and per console operation
#
# Usage: bench/run.sh [BINARY | BUILD_DIRECTORY]
#   The program defaults to $BUILD_DIR/dictumix, BUILD_DIR to build/.
#   The quote files are made once under $BENCH_DIR (default build/bench/);
#   every measurement runs in a fresh scratch directory there.
#   BENCH_PROFILE=1 keeps the callgrind profiles in $BENCH_DIR/profiles/.
# Tools: valgrind (targets 1-3), /usr/bin/time (4), strace and tmux (5),
# hyperfine (wall times, for information). A missing tool skips its targets.
# Exit status: 0 when no target fails, 1 when one fails, 2 when it cannot run.
set -euo pipefail
# The caller's locale, for the baseline run in it; the script itself works
# on bytes.
if [[ -n ${LC_ALL+set} ]]; then
  caller_locale=(env "LC_ALL=$LC_ALL")
  caller_locale_text="LC_ALL=$LC_ALL"
else
  caller_locale=(env -u LC_ALL)
  caller_locale_text="LANG=${LANG-}"
fi
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$repo/build}
if (($# > 0)); then
  if [[ -d $1 ]]; then build_dir=$1; bin=$1/dictumix; else bin=$1; fi
else
  bin=$build_dir/dictumix
fi
if [[ ! -x $bin ]]; then
  echo "run.sh: no program at $bin (build it first, or name it)" >&2
  exit 2
fi
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
bench=${BENCH_DIR:-$repo/build/bench}
mkdir -p "$bench"
bench=$(cd "$bench" && pwd)

have() { command -v "$1" >/dev/null 2>&1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
# True when $1 <= $2 (decimal numbers).
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }

failed=0
summary=()
# verdict TARGET TEXT OK: records a target's final line.
verdict() {
  local word=PASS
  if [[ $3 != ok ]]; then word=FAIL; failed=1; fi
  summary+=("target $1: $2 $word")
}
skip() { summary+=("target $1: SKIP ($2)"); }

# ---------------------------------------------------------------- inputs ---

# The quote files: NAME RECORDS WIDTH. Every record has one to four quotation
# lines (the first starting with "#<record number> ") and an attribution;
# WIDTH > 0 pads each record to WIDTH bytes with an eighth field, never read.
quote_files=(
  "q1k.txt 1000 0"
  "q100k.txt 100000 0"
  "q100mb.txt 32000 3123"
  "q1kb.txt 7 0"
  "q1.txt 1 0"
)
data_version=1

make_quotes() {
  awk -v n="$2" -v width="$3" '
    BEGIN {
      d = sprintf("%c", 254)
      nw = split("the quiet mind sees far and the busy hand builds what the patient " \
                 "heart has planned long before any word is said aloud to anyone", w, " ")
      pad = ""
      while (length(pad) < width) pad = pad "padding that no run ever reads "
      for (i = 1; i <= n; i++) {
        q = 1 + i % 4
        rec = ""
        for (j = 1; j <= 6; j++) {
          field = ""
          if (j <= q) {
            len = 30 + (i * 7 + j * 13) % 40
            field = (j == 1) ? "#" i : ""
            k = i + j * 3
            while (length(field) < len) { field = field " " w[k % nw + 1]; k++ }
            field = substr(field, 1, len)
          }
          rec = rec (j > 1 ? d : "") field
        }
        rec = rec d "Author number " i
        if (width > length(rec) + 1) rec = rec d substr(pad, 1, width - length(rec) - 1)
        printf "%s\r\n", rec
      }
    }' >"$1.tmp"
  mv "$1.tmp" "$1"
}

if [[ $(cat "$bench/data-version" 2>/dev/null) != "$data_version" ]]; then
  rm -f "$bench"/q*.txt
fi
for entry in "${quote_files[@]}"; do
  read -r name records width <<<"$entry"
  if [[ ! -f $bench/$name ]]; then
    echo "making $bench/$name ($records records)"
    make_quotes "$bench/$name" "$records" "$width"
  fi
done
echo "$data_version" >"$bench/data-version"

records_of() {
  local entry name records width
  for entry in "${quote_files[@]}"; do
    read -r name records width <<<"$entry"
    if [[ $name == "$1" ]]; then echo "$records"; return; fi
  done
}

scratch=""
cleanup() { if [[ -n $scratch && -d $scratch ]]; then rm -rf "$scratch"; fi; }
trap cleanup EXIT

# prepare QUOTE_FILE COUNTER: a fresh scratch directory, made current, with a
# configuration naming ../QUOTE_FILE and a counter file holding COUNTER.
prepare() {
  cd "$bench"
  cleanup
  scratch=$(mktemp -d "$bench/run.XXXXXX")
  cd "$scratch"
  printf '%s\r\n' "Thought for the day" "Main board" bulletin.ans bulletin.asc "../$1" "" \
    "Press any key to go on" "A quotation chosen for today" "" "" >dictumix.cfg
  printf ' %d \r\n' "$2" >quote1.num
}

# check_run QUOTE_FILE COUNTER: the run in the scratch directory showed the
# record that the counter selects and stored the next counter. Prints what
# went wrong and returns 1 otherwise.
check_run() {
  local records shown next expected
  records=$(records_of "$1")
  shown=$(( ($2 - 1) % records + 1 ))
  if ((shown == 1)); then next=2; else next=$(($2 + 1)); fi
  expected=$(printf ' %d \r\n.' "$next")
  if [[ "$(cat quote1.num 2>/dev/null; echo .)" != "$expected" ]]; then
    echo "  the run over $1 with counter $2 left quote1.num holding" \
      "$(od -An -c quote1.num | tr -s ' ' | head -c 60), not $next; its output:"
    od -An -c -N 400 stdout.txt 2>/dev/null | sed -n 1,5p
    return 1
  fi
  if ! grep -aq "#$shown " bulletin.asc; then
    echo "  the run over $1 with counter $2 did not show record $shown in bulletin.asc"
    return 1
  fi
}

# instructions NAME OUTPUT COMMAND...: sets `result` to the user-space
# instructions of one run of COMMAND in the current directory, its standard
# output going to OUTPUT; empty when callgrind gave no figure.
# A command in `run_env` (for example env -u LC_ALL) starts valgrind.
run_env=()
instructions() {
  local name=$1 output=$2 profile=/dev/null
  shift 2
  if [[ ${BENCH_PROFILE:-0} == 1 ]]; then
    mkdir -p "$bench/profiles"
    profile=$bench/profiles/callgrind.$name.out
  fi
  "${run_env[@]}" valgrind --tool=callgrind --callgrind-out-file="$profile" "$@" \
    </dev/null >"$output" 2>callgrind.txt || true
  result=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' callgrind.txt)
}

# program_instructions NAME QUOTE_FILE COUNTER: sets `result` to the
# instructions of a checked run of the program; empty when the run failed.
program_instructions() {
  prepare "$2" "$3"
  instructions "$1" stdout.txt "$bin" dictumix.cfg
  if [[ -z $result ]]; then
    echo "  callgrind gave no figure for $1:" >&2
    tail -5 callgrind.txt >&2
  elif ! check_run "$2" "$3" >&2; then
    result=""
  fi
}

echo "program: $bin"
echo "work:    $bench"
echo

# ------------------------------------------------------ targets 1, 2, 3 ---

if have valgrind; then
  echo "== instructions (callgrind, Ir)"
  prepare q1k.txt 1
  instructions cat /dev/null cat ../q1k.txt
  cat_ir=$result
  run_env=("${caller_locale[@]}")
  instructions cat-caller-locale /dev/null cat ../q1k.txt
  cat_caller_ir=$result
  run_env=()
  program_instructions start-last q1k.txt 1000
  run_last=$result
  program_instructions start-first q1k.txt 1
  run_first=$result
  echo "  cat q1k.txt >/dev/null:               ${cat_ir:-?} (LC_ALL=C, the baseline)"
  echo "  the same in the caller's locale:      ${cat_caller_ir:-?} ($caller_locale_text)"
  echo "  run over q1k.txt, record 1000 (last): ${run_last:-?} (the whole file read, as cat reads it)"
  echo "  run over q1k.txt, record 1:           ${run_first:-?}"
  if [[ -n $run_last && -n $cat_ir ]]; then
    r=$(ratio "$run_last" "$cat_ir")
    echo "  start-up: $r x cat (record 1: $(ratio "${run_first:-0}" "$cat_ir") x cat;" \
      "$(ratio "$run_last" "${cat_caller_ir:-0}") x cat in the caller's locale)"
    echo "  fortune (reference figure): $(awk -v a="$run_last" 'BEGIN { printf "%.3f", a / 15.9e6 }') x 15.9e6" \
      "instructions (one twentieth: 0.050)"
    verdict "1 start-up" "$r x cat (limit 1.5)" "$(at_most "$r" 1.5 && echo ok)"
  else
    verdict "1 start-up" "no figure (see above)" no
  fi

  far=32766
  bytes_far=$(head -n "$far" "$bench/q100k.txt" | wc -c)
  bytes_first=$(head -n 1 "$bench/q100k.txt" | wc -c)
  program_instructions read-far q100k.txt "$far"
  read_far=$result
  program_instructions read-first q100k.txt 1
  read_first=$result
  echo "  run over q100k.txt, record $far:     ${read_far:-?} ($bytes_far bytes up to it;" \
    "the farthest record a counter reaches)"
  echo "  run over q100k.txt, record 1:         ${read_first:-?}"
  if [[ -n $read_far && -n $read_first ]]; then
    per_byte=$(awk -v a="$read_far" -v b="$read_first" -v n="$((bytes_far - bytes_first))" \
      'BEGIN { printf "%.3f", (a - b) / n }')
    echo "  reading lines: $per_byte instructions per byte over $((bytes_far - bytes_first)) bytes"
    verdict "2 reading lines" "$per_byte instructions/byte (limit 1)" \
      "$(at_most "$per_byte" 1 && echo ok)"
  else
    verdict "2 reading lines" "no figure (see above)" no
  fi

  program_instructions passes-32766 q1.txt 32766
  passes_max=$result
  program_instructions passes-1 q1.txt 1
  passes_one=$result
  echo "  run over q1.txt, counter 32766:       ${passes_max:-?}"
  echo "  run over q1.txt, counter 1:           ${passes_one:-?}"
  if [[ -n $passes_max && -n $passes_one ]]; then
    r=$(ratio "$passes_max" "$passes_one")
    echo "  no wasted passes: $r x counter 1"
    verdict "3 no wasted passes" "$r x counter 1 (limit 2)" "$(at_most "$r" 2 && echo ok)"
  else
    verdict "3 no wasted passes" "no figure (see above)" no
  fi
  if [[ ${BENCH_PROFILE:-0} == 1 ]]; then
    echo "  profiles: callgrind_annotate --inclusive=yes $bench/profiles/callgrind.NAME.out"
  fi
else
  skip "1 start-up" "valgrind not installed"
  skip "2 reading lines" "valgrind not installed"
  skip "3 no wasted passes" "valgrind not installed"
fi

if have nm; then
  # C++ iostreams and locales only: a static C library carries locale
  # internals of its own, linked in but never called.
  linked=$(nm -C "$bin" 2>/dev/null | grep -c 'std::ios_base\|std::locale\|std::basic_ostream' || true)
  if ((linked == 0)); then
    echo "  nm: no C++ iostream or locale symbols in the program"
  else
    echo "  nm: $linked C++ iostream or locale symbols in the program, for example:"
    nm -C "$bin" | grep 'std::ios_base\|std::locale\|std::basic_ostream' | awk 'NR <= 5 { print "    " $0 }'
  fi
fi
echo

# -------------------------------------------------------------- target 4 ---

# Resident memory depends on where the address-space layout puts things;
# with randomisation off (setarch -R) it is the same on every run.
no_aslr=()
if have setarch && setarch "$(uname -m)" -R true 2>/dev/null; then
  no_aslr=(setarch "$(uname -m)" -R)
fi

# peak_kib QUOTE_FILE COUNTER: sets `result` to the peak resident memory of a
# checked run, in KiB, the median of three runs, each in a fresh scratch
# directory; empty when a run failed.
peak_kib() {
  local round figures=()
  result=""
  for round in 1 2 3; do
    prepare "$1" "$2"
    "${no_aslr[@]}" /usr/bin/time -v -o time.txt "$bin" dictumix.cfg </dev/null >stdout.txt 2>stderr.txt || true
    if ! check_run "$1" "$2" >&2; then return; fi
    figures+=("$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): \([0-9]*\)$/\1/p' time.txt)")
  done
  result=$(printf '%s\n' "${figures[@]}" | sort -n | sed -n 2p)
}

if [[ -x /usr/bin/time ]]; then
  echo "== peak resident memory (/usr/bin/time -v, median of 3${no_aslr:+, address randomisation off})"
  peak_kib q1kb.txt 7
  small=$result
  peak_kib q100mb.txt 32000
  large=$result
  prepare q1kb.txt 1
  "${no_aslr[@]}" /usr/bin/time -v -o time.txt cat ../q1kb.txt >/dev/null
  cat_kib=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): \([0-9]*\)$/\1/p' time.txt)
  echo "  run over q1kb.txt ($(wc -c <"$bench/q1kb.txt") bytes), last record:      ${small:-?} KiB"
  echo "  run over q100mb.txt ($(wc -c <"$bench/q100mb.txt") bytes), last record: ${large:-?} KiB"
  echo "  cat q1kb.txt:                                       $cat_kib KiB"
  if [[ -n $small && -n $large ]]; then
    diff=$((large > small ? large - small : small - large))
    ok=no
    if ((small <= 2048 && large <= 2048 && diff <= 64)); then ok=ok; fi
    verdict "4 memory" "$small KiB for 1 KB, $large KiB for 100 MB (limit 2048 KiB, same within 64 KiB)" $ok
  else
    verdict "4 memory" "no figure (see above)" no
  fi
  echo
else
  skip "4 memory" "/usr/bin/time not installed"
fi

# -------------------------------------------------------------- target 5 ---

# io_table LOG: per file, "NAME reads read-bytes writes written-bytes", from
# an strace -y log.
io_table() {
  awk '
    {
      line = $0
      sub(/^[0-9]+ +/, "", line)
      p = index(line, "(")
      if (p == 0) next
      call = substr(line, 1, p - 1)
      if (call ~ /^(read|pread64|readv|preadv|preadv2)$/) kind = "r"
      else if (call ~ /^(write|pwrite64|writev|pwritev|pwritev2)$/) kind = "w"
      else next
      rest = substr(line, p + 1)
      a = index(rest, "<"); b = index(rest, ">")
      if (a == 0 || b <= a) next
      path = substr(rest, a + 1, b - a - 1)
      n = split(path, parts, "/")
      name = parts[n]
      if (path ~ /^\/dev\/pts\//) name = "terminal"
      k = split(line, sides, " = ")
      ret = sides[k] + 0
      seen[name] = 1
      calls[name, kind]++
      if (ret > 0) bytes[name, kind] += ret
    }
    END {
      for (name in seen)
        printf "%s %d %d %d %d\n", name, calls[name, "r"], bytes[name, "r"], \
          calls[name, "w"], bytes[name, "w"]
    }' "$1" | sort
}

# check_io TABLE OPS: the read and write calls of the run's files are within
# their limits: reads of at least 512 bytes a call, display-file write-outs
# of at least 78 bytes, at most one write per console operation (OPS, plus 4
# for setting up and putting back a terminal) and at least one. Prints each
# file's figures; the loader's own reads are left out.
check_io() {
  awk -v ops="$2" '
    function up(x, n) { return int((x + n - 1) / n) }
    $1 !~ /^(bulletin\.ans|bulletin\.asc|dictumix\.cfg|q.*\.txt|quote1\.num|stdout\.txt|terminal)$/ { next }
    {
      name = $1; r = $2; rb = $3; w = $4; wb = $5
      limit_r = up(rb, 512) + 2
      limit_w = up(wb, 78) + 1
      if (name == "stdout.txt" || name == "terminal") { limit_w = ops + 4; console = 1 }
      status = (r <= limit_r && w <= limit_w) ? "ok" : "TOO MANY CALLS"
      if (status != "ok") bad = 1
      printf "    %-14s %5d reads for %9d bytes, %4d writes for %7d bytes (limits %d, %d) %s\n", \
        name, r, rb, w, wb, limit_r, limit_w, status
    }
    END {
      if (!console) { print "    no console output seen: one write per operation not shown"; bad = 1 }
      exit bad
    }' "$1"
}

# console_operations: the console operations of the bulletin that the run in
# the scratch directory drew, counted from its plain file: the clear, the
# frame colours, four whole lines, five operations (three writes, two colour
# changes) per framed line, and the colours put back at the end. The plain
# file's lines are the pre- and post-frame lines, the four whole lines and
# the framed lines.
console_operations() {
  local lines
  lines=$(grep -c $'\r$' bulletin.asc || true)
  echo $((1 + 1 + 4 + 5 * (lines - 6) + 1))
}

if have strace; then
  echo "== system calls (strace -f -y)"
  io_ok=ok
  prepare q1k.txt 1000
  strace -f -c -o summary.txt "$bin" dictumix.cfg </dev/null >stdout.txt 2>/dev/null || true
  echo "  strace -c -f, whole run over q1k.txt to record 1000 (output redirected):"
  awk '$NF ~ /^(read|write|writev|pread64|pwrite64|lseek|openat|close)$/ {
         printf "    %-8s %s calls\n", $NF, $4 }' summary.txt
  prepare q1k.txt 1000
  strace -f -y -s 0 -o trace.txt "$bin" dictumix.cfg </dev/null >stdout.txt 2>/dev/null || true
  if check_run q1k.txt 1000 >check.txt; then
    ops=$(console_operations)
    echo "  output redirected to a file ($ops console operations):"
    io_table trace.txt >io.txt
    check_io io.txt "$ops" || io_ok=no
  else
    cat check.txt
    io_ok=no
  fi
  if have tmux; then
    prepare q1k.txt 1000
    socket=dictumix-bench-$$
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
      "cd '$scratch' && timeout --foreground 60 strace -f -y -s 0 -o trace.txt '$bin' dictumix.cfg; tmux wait-for -S done-$$" \
      && timeout 90 tmux -L "$socket" wait-for "done-$$" || true
    tmux -L "$socket" kill-server 2>/dev/null || true
    if check_run q1k.txt 1000 >check.txt; then
      ops=$(console_operations)
      echo "  on a terminal (tmux, 80 x 25; $ops console operations):"
      io_table trace.txt >io.txt
      check_io io.txt "$ops" || io_ok=no
    else
      cat check.txt
      io_ok=no
    fi
  else
    echo "  tmux not installed: the terminal case is skipped"
  fi
  verdict "5 buffered writes" "no per-byte calls, one write per console operation" $io_ok
  echo
else
  skip "5 buffered writes" "strace not installed"
fi

# ------------------------------------------------------------ wall times ---

if have hyperfine; then
  echo "== wall time (hyperfine, for information)"
  prepare q1k.txt 1
  hyperfine --style basic --warmup 3 --runs 50 \
    --prepare "printf ' 1000 \\r\\n' > quote1.num" \
    "'$bin' dictumix.cfg" "cat ../q1k.txt" 2>&1 | grep -E 'Benchmark|Time|faster|±' || true
  echo
else
  echo "(hyperfine not installed: no wall times)"
  echo
fi

for line in "${summary[@]}"; do echo "$line"; done
exit "$failed"
