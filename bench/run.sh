#!/usr/bin/env bash
# Measures whole runs of the program against its performance targets, each as
# a ratio to a baseline taken in the same run on the same machine (or as a
# count that does not move with the machine), and prints a side-by-side
# table of wall times (hyperfine medians) of the program, cat, wc -l,
# grep -c, fortune and the floor program (bench/floor.c: the file work of a
# run and no more) over the shipped example and quote files of 1 KB, 17 MB
# (the largest a run can use) and 100 MB.
#   1 100 MB file      wall time of a run showing the last record against the
#                      floor over the same file (limit 1.1; 10 alternating
#                      rounds); cat of the file shown beside, without a limit
#   2 largest file     the same for record 32766 of a file of 32767 records
#                      of full width (17 MB, the most a run can read, as the
#                      counter stops at 32767; limit 1.1)
#   3 reading          user-space instructions per byte read: the last record
#                      of the 100 MB file against its first (limit 0.25)
#   4 complete run     a run on the shipped example against the floor: wall
#                      time at most 1.25 x (20 alternating rounds, a
#                      regression alarm; min/median/max shown), and counts
#                      that do not move with the machine: system calls at
#                      most 130, instructions at most 2.5 x the floor's,
#                      minor page faults at most the floor's + 16
#   5 memory           anonymous memory at the end of a run (RssAnon at its
#                      exit_group) over a 1 KB and a 100 MB quote file: at
#                      most 256 KiB, and within 80 KiB of each other
#   6 no wasted passes a counter of 32766 over a one-record file against a
#                      counter of 1, in instructions (limit 2)
#   7 buffered writes  system calls per file and per console operation
#   8 import           dictumix-quotes import of fortune text of 1, 10 and
#                      100 MB against strfile on the same file: time at most
#                      4 times strfile's, peak memory flat (the 100 MB input
#                      within 1024 KiB of the 1 MB one, and at most 32 MB);
#                      a table of both, and of import -o, side by side
#   9 runs at once     60 and 300 runs at once on one counter, on a tmpfs and
#                      on the default file system, against the floor started
#                      the same way and holding the counter's lock for its
#                      whole run: runs per second, flock calls a run, the
#                      slowest run; at least 0.5 x the floor's runs per
#                      second at 60 on tmpfs, at most 3 flock calls in any
#                      run, no run failing, the counter exact
#
# Usage: bench/run.sh [BINARY | BUILD_DIRECTORY]
#   The program defaults to $BUILD_DIR/dictumix, BUILD_DIR to build/; the
#   floor program and the launcher of runs at once are built from
#   bench/floor.c and bench/at_once.c with cc (else dictumix_floor and
#   dictumix_at_once beside the program are used). The quote files are
#   made once under $BENCH_DIR (default build/bench/); every measurement
#   runs in a fresh scratch directory there.
#   BENCH_PROFILE=1 keeps the callgrind profiles in $BENCH_DIR/profiles/.
#   BENCH_TARGETS="4 9" measures only the targets named (and `table`: the
#   table of wall times).
# Tools: hyperfine (the table, targets 1, 2, 4, 8), valgrind (3, 4, 6),
# strace (4, 5, 7, 9), /usr/bin/time (4, 8), tmux (7), strfile of
# fortune-mod (8), cc (the floor and the launcher) and root to mount a
# tmpfs (9). A missing tool skips its targets; a missing fortune its row.
# Exit status: 0 when no target fails, 1 when one fails, 2 when it cannot run.
set -euo pipefail
# The script works on bytes.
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
# wanted NAME...: true when BENCH_TARGETS is unset or names one of NAME
# (target numbers, or `table` for the table of wall times).
wanted() {
  local name
  [[ -z ${BENCH_TARGETS:-} ]] && return 0
  for name; do [[ " $BENCH_TARGETS " == *" $name "* ]] && return 0; done
  return 1
}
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
# A WIDTH of full gives every record six quotation lines and an attribution
# of 75 bytes each, the most the frame shows (533 bytes with the line end):
# q17mb.txt, of 32767 such records, is the largest file a run can use, as
# the counter stops at 32767.
quote_files=(
  "q1k.txt 1000 0"
  "q1kb.txt 7 0"
  "q17mb.txt 32767 full"
  "q100mb.txt 32000 3123"
  "q1.txt 1 0"
)
data_version=1

make_quotes() {
  awk -v n="$2" -v width="$3" '
    BEGIN {
      d = sprintf("%c", 254)
      nw = split("the quiet mind sees far and the busy hand builds what the patient " \
                 "heart has planned long before any word is said aloud to anyone", w, " ")
      full = width == "full"
      pad = ""
      while (!full && length(pad) < width + 0) pad = pad "padding that no run ever reads "
      for (i = 1; i <= n; i++) {
        q = full ? 6 : 1 + i % 4
        rec = ""
        for (j = 1; j <= 6; j++) {
          field = ""
          if (j <= q) {
            len = full ? 75 : 30 + (i * 7 + j * 13) % 40
            field = (j == 1) ? "#" i : ""
            k = i + j * 3
            while (length(field) < len) { field = field " " w[k % nw + 1]; k++ }
            field = substr(field, 1, len)
          }
          rec = rec (j > 1 ? d : "") field
        }
        author = "Author number " i
        if (full) {
          k = i
          while (length(author) < 75) { author = w[k % nw + 1] " " author; k++ }
          author = substr(author, length(author) - 74)
        }
        rec = rec d author
        if (!full && width > length(rec) + 1) rec = rec d substr(pad, 1, width - length(rec) - 1)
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

# last_counter QUOTE_FILE: the counter of the last record a run can show:
# the last record, or record 32766 of a larger file (a counter of 32767
# fails, as it cannot go on).
last_counter() {
  local records
  records=$(records_of "$1")
  echo $((records < 32766 ? records : 32766))
}

records_of() {
  local entry name records width
  if [[ $1 == example ]]; then grep -c $'\r$' "$repo/examples/quotes.txt"; return; fi
  for entry in "${quote_files[@]}"; do
    read -r name records width <<<"$entry"
    if [[ $name == "$1" ]]; then echo "$records"; return; fi
  done
}

scratch=""
# Where prepare makes its scratch directories; the concurrency target points
# it at a tmpfs of its own for a while (tmpfs_mount, unmounted at the end).
scratch_base=$bench
tmpfs_mount=""
cleanup() { if [[ -n $scratch && -d $scratch ]]; then rm -rf "$scratch"; fi; }
finish() {
  cleanup
  if [[ -n $tmpfs_mount ]]; then
    cd /
    umount "$tmpfs_mount" 2>/dev/null || true
    rmdir "$tmpfs_mount" 2>/dev/null || true
  fi
}
trap finish EXIT

# prepare QUOTE_FILE COUNTER: a fresh scratch directory under scratch_base,
# made current, with a configuration naming ../QUOTE_FILE and a counter file
# holding COUNTER (also kept in counter.saved for putting it back). The
# QUOTE_FILE `example` is the shipped example, copied in whole (the only one
# that works outside $bench).
prepare() {
  cd "$bench"
  cleanup
  scratch=$(mktemp -d "$scratch_base/run.XXXXXX")
  cd "$scratch"
  if [[ $1 == example ]]; then
    cp "$repo/examples/dictumix.cfg" "$repo/examples/quotes.txt" .
  else
    printf '%s\r\n' "Thought for the day" "Main board" bulletin.ans bulletin.asc "../$1" "" \
      "Press any key to go on" "A quotation chosen for today" "" "" >dictumix.cfg
  fi
  printf ' %d \r\n' "$2" >quote1.num
  cp quote1.num counter.saved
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
  if [[ $1 != example ]] && ! grep -aq "#$shown " bulletin.asc; then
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

# The floor program and the launcher of runs at once, built here from this
# script's sources (so that a program from another build is measured
# against the same floor), or else dictumix_floor and dictumix_at_once
# beside the program.
floor_bin=""
at_once_bin=""
if have cc && cc -O2 -static -o "$bench/floor" "$repo/bench/floor.c" 2>"$bench/floor-build.txt"; then
  floor_bin=$bench/floor
elif [[ -x $(dirname "$bin")/dictumix_floor ]]; then
  floor_bin=$(dirname "$bin")/dictumix_floor
fi
empty_bin=""  # an empty static C program: what starting any run costs
if have cc && cc -O2 -o "$bench/at_once" "$repo/bench/at_once.c" 2>"$bench/at-once-build.txt"; then
  at_once_bin=$bench/at_once
  if echo 'int main(void) { return 0; }' | cc -O2 -static -x c -o "$bench/empty" - 2>/dev/null; then
    empty_bin=$bench/empty
  fi
elif [[ -x $(dirname "$bin")/dictumix_at_once ]]; then
  at_once_bin=$(dirname "$bin")/dictumix_at_once
fi
fortune_bin=""
if [[ -x /usr/games/fortune ]]; then fortune_bin=/usr/games/fortune; elif have fortune; then fortune_bin=$(command -v fortune); fi

echo "program: $bin"
echo "floor:   ${floor_bin:-none (no cc to build bench/floor.c): its rows and the targets against it are skipped}"
echo "at once: ${at_once_bin:-none (no cc to build bench/at_once.c): target 9 is skipped}"
echo "work:    $bench"
echo

# floor_bytes: runs the program once in the scratch directory and hands the
# bytes it wrote to the floor program's environment; puts the counter back.
floor_bytes() {
  local ansi plain console
  "$bin" dictumix.cfg </dev/null >stdout.txt 2>/dev/null || true
  ansi=$(cat bulletin.ans; echo .)
  plain=$(cat bulletin.asc; echo .)
  console=$(cat stdout.txt; echo .)
  export DICTUMIX_FLOOR_ANSI=${ansi%.} DICTUMIX_FLOOR_PLAIN=${plain%.} DICTUMIX_FLOOR_CONSOLE=${console%.}
  cp counter.saved quote1.num
}

# check_floor QUOTE_FILE COUNTER: the floor's run in the scratch directory
# wrote the bytes the program wrote and the next counter.
check_floor() {
  if [[ "$(cat bulletin.ans; echo .)" != "${DICTUMIX_FLOOR_ANSI}." ||
        "$(cat bulletin.asc; echo .)" != "${DICTUMIX_FLOOR_PLAIN}." ]]; then
    echo "  the floor's run over $1 did not write the program's display files"
    return 1
  fi
  check_run "$1" "$2"
}

# ----------------------------------------------------- wall times, 1 2 4 ---

# wall_ms RUNS COMMAND [OPTION...]: sets `result` to the median wall time in
# ms of RUNS runs of COMMAND (hyperfine, no shell, output discarded) in the
# current directory, the counter put back before each; empty on a failure.
wall_ms() {
  local runs=$1 command=$2
  shift 2
  result=""
  if hyperfine -N --style none --warmup 10 --runs "$runs" --prepare "cp counter.saved quote1.num" \
      --export-csv wall.csv "$@" "$command" >hyperfine.txt 2>&1; then
    result=$(awk -F, 'NR == 2 { printf "%.2f", $4 * 1000 }' wall.csv)
  else
    echo "  hyperfine failed for $command:" >&2
    tail -3 hyperfine.txt >&2
  fi
}

columns=(example q1kb.txt q17mb.txt q100mb.txt)
declare -A runs_of=([example]=300 [q1kb.txt]=300 [q17mb.txt]=50 [q100mb.txt]=20)
declare -A cell
rows=(first middle last floor-first floor-last cat wc grep)
declare -A row_name=(
  [first]="dictumix, first record" [middle]="dictumix, middle record" [last]="dictumix, last record"
  [floor-first]="floor, first record" [floor-last]="floor, last record"
  [cat]="cat FILE" [wc]="wc -l FILE" [grep]="grep -c Author FILE")

if ! wanted table 1 2 4; then
  :
elif have hyperfine; then
  if wanted table; then
    echo "== wall time (hyperfine -N, median)"
    for column in "${columns[@]}"; do
      records=$(records_of "$column")
      file=../$column
      if [[ $column == example ]]; then file=quotes.txt; fi
      runs=${runs_of[$column]}
      for row in "${rows[@]}"; do
        case $row in
          first | floor-first) counter=1 ;;
          middle) counter=$(( (records + 1) / 2 )) ;;
          *) counter=$(last_counter "$column") ;;
        esac
        prepare "$column" "$counter"
        cell[$row,$column]=failed
        case $row in
          first | middle | last)
            wall_ms "$runs" "$bin dictumix.cfg"
            if [[ -n $result ]] && check_run "$column" "$counter" >&2; then cell[$row,$column]=$result; fi ;;
          floor-*)
            if [[ -z $floor_bin ]]; then cell[$row,$column]=-; continue; fi
            floor_bytes
            wall_ms "$runs" "$floor_bin dictumix.cfg"
            if [[ -n $result ]] && check_floor "$column" "$counter" >&2; then cell[$row,$column]=$result; fi ;;
          cat) wall_ms "$runs" "cat $file" && cell[$row,$column]=${result:-failed} ;;
          wc) wall_ms "$runs" "wc -l $file" && cell[$row,$column]=${result:-failed} ;;
          # grep stops at the first match when its output is /dev/null, so its
          # count goes through a pipe, and it reads the whole file.
          grep) wall_ms "$runs" "grep -c Author $file" --ignore-failure --output=pipe &&
                  cell[$row,$column]=${result:-failed} ;;
        esac
      done
    done
    fortune_ms=""
    if [[ -n $fortune_bin ]]; then
      prepare q1.txt 1
      wall_ms 100 "$fortune_bin"
      fortune_ms=$result
    fi
    sizes=()
    for column in "${columns[@]}"; do
      if [[ $column == example ]]; then sizes+=("$(wc -c <"$repo/examples/quotes.txt")"); else sizes+=("$(wc -c <"$bench/$column")"); fi
    done
    printf '  %-26s %10s %10s %10s %10s   (ms)\n' "" "example" "1 KB" "17 MB" "100 MB"
    printf '  %-26s %10s %10s %10s %10s   (bytes)\n' "quote file" "${sizes[@]}"
    for row in "${rows[@]}"; do
      printf '  %-26s' "${row_name[$row]}"
      for column in "${columns[@]}"; do printf ' %10s' "${cell[$row,$column]}"; done
      echo
    done
    if [[ -n $fortune_bin ]]; then
      printf '  %-26s %10s %10s %10s %10s   (its own data)\n' "fortune" "${fortune_ms:-failed}" - - -
    else
      printf '  %-26s %10s %10s %10s %10s   (not installed)\n' "fortune" - - - -
    fi
    echo
  fi

  # The wall-time targets compare two commands measured alternately, in
  # rounds of a few runs each, the first of the two changing from round to
  # round: the medians of the table, taken one command after the other,
  # also hold whatever the machine did meanwhile (on this kind of machine
  # they move by a fifth from one run of the script to the next).
  # pooled_ms FILE: "MIN MEDIAN MAX" in ms of the times (s) listed in FILE.
  pooled_ms() {
    sort -g "$1" | awk '{ t[NR] = $1 }
      END { if (NR) printf "%.3f %.3f %.3f\n", 1000 * t[1], 1000 * t[int((NR + 1) / 2)], 1000 * t[NR] }'
  }
  # timed_round DIRECTORY RUNS OUT COMMAND: RUNS runs of COMMAND in
  # DIRECTORY, the counter put back before each; their times (s) added to
  # OUT, their median to OUT.rounds.
  timed_round() {
    (cd "$1" && hyperfine -N --style none --warmup 3 --runs "$2" --prepare "cp counter.saved quote1.num" \
      --export-json round.json "$4" >round.txt 2>&1) || return 1
    awk '/"times"/ { on = 1; next } on && /\]/ { on = 0 } on { gsub(/[ ,]/, ""); print }' "$1/round.json" >"$1/round.times"
    cat "$1/round.times" >>"$3"
    sort -g "$1/round.times" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }' >>"$3.rounds"
  }
  # paired_target TARGET TEXT LIMIT ROUNDS RUNS QUOTE_FILE COUNTER COMMAND BASE-QUOTE_FILE BASE-COUNTER BASE-COMMAND
  # measures the program's COMMAND over QUOTE_FILE with COUNTER against
  # BASE-COMMAND (run in a directory prepared with BASE-QUOTE_FILE and
  # BASE-COUNTER) in ROUNDS alternating rounds of RUNS runs, the first of
  # the two changing from round to round, and records the verdict of the
  # ratio of their medians (over all runs) against LIMIT (with a LIMIT of -,
  # it prints the figures only). Prints the minimum, median and maximum of
  # each and the spread of the rounds' ratios (each round's median against
  # the other command's next to it).
  paired_target() {
    local target=$1 text=$2 limit=$3 rounds=$4 runs=$5 r round ok=yes
    prepare "$6" "$7"
    local dir_a=$scratch
    scratch=""
    prepare "$9" "${10}"
    if [[ -n $floor_bin ]]; then floor_bytes; fi
    local dir_b=$scratch
    local pair_a=$bench/pair-a.txt pair_b=$bench/pair-b.txt
    : >"$pair_a"
    : >"$pair_b"
    : >"$pair_a.rounds"
    : >"$pair_b.rounds"
    for ((round = 0; round < rounds; round++)); do
      if ((round % 2 == 0)); then
        timed_round "$dir_a" "$runs" "$pair_a" "$8" && timed_round "$dir_b" "$runs" "$pair_b" "${11}" || ok=no
      else
        timed_round "$dir_b" "$runs" "$pair_b" "${11}" && timed_round "$dir_a" "$runs" "$pair_a" "$8" || ok=no
      fi
    done
    (cd "$dir_a" && check_run "$6" "$7" >&2) || ok=no
    if [[ $ok != yes ]]; then
      echo "  $text: a round failed:" >&2
      tail -3 "$dir_a/round.txt" "$dir_b/round.txt" 2>/dev/null >&2
      rm -rf "$dir_a"
      if [[ $limit != - ]]; then verdict "$target" "no figure (see above)" no; fi
      return
    fi
    rm -rf "$dir_a"
    local a_min a_med a_max b_min b_med b_max spread
    read -r a_min a_med a_max < <(pooled_ms "$pair_a")
    read -r b_min b_med b_max < <(pooled_ms "$pair_b")
    r=$(ratio "$a_med" "$b_med")
    spread=$(paste "$pair_a.rounds" "$pair_b.rounds" | awk '{ print $1 / $2 }' | sort -g |
      awk '{ t[NR] = $1 } END { printf "%.2f / %.2f / %.2f", t[1], t[int((NR + 1) / 2)], t[NR] }')
    echo "  $text: $r x ($rounds alternating rounds of $runs runs each)"
    echo "    ms, min / median / max: $a_min / $a_med / $a_max against $b_min / $b_med / $b_max;" \
      "the rounds' ratios $spread"
    if [[ $limit != - ]]; then verdict "$target" "$r x (limit $limit)" "$(at_most "$r" "$limit" && echo ok)"; fi
  }
  echo "== wall-time targets (hyperfine -N, medians of alternating rounds)"
  if [[ -n $floor_bin ]]; then
    if wanted 1; then
      paired_target "1 100 MB file" "last record of the 100 MB file against the floor over it" 1.1 10 5 \
        q100mb.txt 32000 "$bin dictumix.cfg" q100mb.txt 32000 "$floor_bin dictumix.cfg"
      # No target: cat reads the file and writes it to /dev/null, nothing else.
      paired_target - "last record of the 100 MB file against cat of it (no target)" - 10 5 \
        q100mb.txt 32000 "$bin dictumix.cfg" q100mb.txt 32000 "cat ../q100mb.txt"
    fi
    if wanted 2; then
      paired_target "2 largest file" "record 32766 of the 17 MB file against the floor over it" 1.1 10 10 \
        q17mb.txt 32766 "$bin dictumix.cfg" q17mb.txt 32766 "$floor_bin dictumix.cfg"
    fi
    if wanted 4; then
      paired_target "4 complete run" "a run on the shipped example against the floor" 1.25 20 25 \
        example 1 "$bin dictumix.cfg" example 1 "$floor_bin dictumix.cfg"
    fi
  else
    skip "1 100 MB file" "no floor program"
    skip "2 largest file" "no floor program"
    skip "4 complete run" "no floor program"
  fi
  echo
else
  skip "1 100 MB file" "hyperfine not installed"
  skip "2 largest file" "hyperfine not installed"
  skip "4 complete run" "hyperfine not installed"
fi

# ------------------------------------------------------------ targets 3 6 ---

if ! wanted 3 4 6; then
  :
elif have valgrind; then
  echo "== instructions (callgrind, Ir)"
  program_instructions read-last q100mb.txt 32000
  read_last=$result
  program_instructions read-first q100mb.txt 1
  read_first=$result
  bytes_last=$(wc -c <"$bench/q100mb.txt")
  bytes_first=$(head -n 1 "$bench/q100mb.txt" | wc -c)
  echo "  run over q100mb.txt, record 32000 (last): ${read_last:-?} ($bytes_last bytes up to its end)"
  echo "  run over q100mb.txt, record 1:            ${read_first:-?} ($bytes_first bytes)"
  if [[ -n $read_last && -n $read_first ]]; then
    per_byte=$(awk -v a="$read_last" -v b="$read_first" -v n="$((bytes_last - bytes_first))" \
      'BEGIN { printf "%.3f", (a - b) / n }')
    echo "  reading: $per_byte instructions per byte over $((bytes_last - bytes_first)) bytes"
    verdict "3 reading" "$per_byte instructions/byte (limit 0.25)" "$(at_most "$per_byte" 0.25 && echo ok)"
  else
    verdict "3 reading" "no figure (see above)" no
  fi

  # Target 4's instructions: a complete run against the floor's (glibc's
  # start-up is most of both).
  if [[ -z $floor_bin ]]; then
    skip "4 instructions" "no floor program"
  else
    program_instructions example example 1
    run_example=$result
    prepare example 1
    floor_bytes
    instructions floor-example stdout.txt "$floor_bin" dictumix.cfg
    floor_example=$result
    if ! check_floor example 1 >&2; then floor_example=""; fi
    echo "  run on the shipped example:                ${run_example:-?}"
    echo "  the floor on the shipped example:          ${floor_example:-?}"
    if [[ -n $run_example && -n $floor_example ]]; then
      r=$(ratio "$run_example" "$floor_example")
      echo "  complete run: $r x the floor's instructions"
      verdict "4 instructions" "$run_example against the floor's $floor_example: $r x (limit 2.5)" \
        "$(at_most "$r" 2.5 && echo ok)"
    else
      verdict "4 instructions" "no figure (see above)" no
    fi
  fi

  program_instructions passes-32766 q1.txt 32766
  passes_max=$result
  program_instructions passes-1 q1.txt 1
  passes_one=$result
  echo "  run over q1.txt, counter 32766:            ${passes_max:-?}"
  echo "  run over q1.txt, counter 1:                ${passes_one:-?}"
  if [[ -n $passes_max && -n $passes_one ]]; then
    r=$(ratio "$passes_max" "$passes_one")
    echo "  no wasted passes: $r x counter 1"
    verdict "6 no wasted passes" "$r x counter 1 (limit 2)" "$(at_most "$r" 2 && echo ok)"
  else
    verdict "6 no wasted passes" "no figure (see above)" no
  fi
  if [[ ${BENCH_PROFILE:-0} == 1 ]]; then
    echo "  profiles: callgrind_annotate --inclusive=yes $bench/profiles/callgrind.NAME.out"
  fi
else
  skip "3 reading" "valgrind not installed"
  skip "4 instructions" "valgrind not installed"
  skip "6 no wasted passes" "valgrind not installed"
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

# -------------------------------------------------------------- target 5 ---

# Resident memory depends on where the address-space layout puts things;
# with randomisation off (setarch -R) it is the same on every run.
no_aslr=()
if have setarch && setarch "$(uname -m)" -R true 2>/dev/null; then
  no_aslr=(setarch "$(uname -m)" -R)
fi

# Target 5 is the anonymous memory a run holds at its end: its heap, its
# stack and the pages of its data it wrote (RssAnon in /proc/PID/status),
# which is what a run's own work costs in memory. The peak resident figure
# of /usr/bin/time mostly counts the static program's own text pages,
# shared with every other run through the page cache, and moves with the
# layout of the code, not with what a run does. The run is held at the
# entry of its exit_group call, after all its work, by strace's delay
# injection (strace only reads the tracee, so its memory is as it would be),
# while the script reads its status: RssAnon, VmRSS and VmHWM.

# at_exit_kib COMMAND...: sets `result` to "ANON RSS PEAK" (KiB) of a run of
# COMMAND in the current directory as it enters exit_group; empty when it
# was not seen there.
at_exit_kib() {
  local tracer pid="" call i program
  result=""
  program=$(readlink -f "$1")
  rm -f run.pid
  "${no_aslr[@]}" strace -qq -o /dev/null -e trace=exit_group -e inject=exit_group:delay_enter=300000 \
    sh -c 'echo $$ >run.pid; exec "$0" "$@"' "$@" </dev/null >stdout.txt 2>stderr.txt &
  tracer=$!
  for ((i = 0; i < 1000; i++)); do
    if [[ -z $pid && -s run.pid ]]; then read -r pid <run.pid; fi
    if [[ -n $pid ]] && read -r call _ <"/proc/$pid/syscall" 2>/dev/null && [[ $call == 231 ]] &&
       [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$program" ]]; then
      result=$(awk '/^RssAnon:/ { a = $2 } /^VmRSS:/ { r = $2 } /^VmHWM:/ { h = $2 } END { print a, r, h }' \
        "/proc/$pid/status" 2>/dev/null)
      break
    fi
    sleep 0.002
  done
  wait "$tracer" || true
}

# anon_kib QUOTE_FILE COUNTER [floor]: sets `result` to "ANON RSS PEAK" of a
# checked run of the program (or the floor), the median run of three by
# anonymous memory, each in a fresh scratch directory; empty when one failed.
anon_kib() {
  local round figures=()
  for round in 1 2 3; do
    prepare "$1" "$2"
    if [[ ${3:-} == floor ]]; then
      floor_bytes
      at_exit_kib "$floor_bin" dictumix.cfg
    else
      at_exit_kib "$bin" dictumix.cfg
    fi
    if [[ -z $result ]] || ! check_run "$1" "$2" >&2; then
      result=""
      return
    fi
    figures+=("$result")
  done
  result=$(printf '%s\n' "${figures[@]}" | sort -n | sed -n 2p)
}

if ! wanted 5; then
  :
elif ! have strace; then
  skip "5 memory" "strace not installed"
else
  echo "== memory at the end of a run (/proc/PID/status at exit_group, KiB, median of 3${no_aslr:+, address randomisation off})"
  printf '  %-52s %8s %8s %8s\n' "" RssAnon VmRSS VmHWM
  anon_kib q1kb.txt 7
  read -r small small_rss small_peak <<<"${result:-? ? ?}"
  printf '  %-52s %8s %8s %8s\n' "run over q1kb.txt ($(wc -c <"$bench/q1kb.txt") bytes), last record" "$small" "$small_rss" "$small_peak"
  anon_kib q100mb.txt 32000
  read -r large large_rss large_peak <<<"${result:-? ? ?}"
  printf '  %-52s %8s %8s %8s\n' "run over q100mb.txt ($(wc -c <"$bench/q100mb.txt") bytes), last record" "$large" "$large_rss" "$large_peak"
  if [[ -n $floor_bin ]]; then
    anon_kib q1kb.txt 7 floor
    read -r f_anon f_rss f_peak <<<"${result:-? ? ?}"
    printf '  %-52s %8s %8s %8s\n' "the floor over q1kb.txt" "$f_anon" "$f_rss" "$f_peak"
  fi
  if [[ $small != "?" && $large != "?" ]]; then
    diff=$((large > small ? large - small : small - large))
    ok=no
    if ((small <= 256 && large <= 256 && diff <= 80)); then ok=ok; fi
    verdict "5 memory" "$small KiB anonymous at 1 KB, $large KiB at 100 MB (limit 256 KiB, within 80 KiB of each other)" $ok
  else
    verdict "5 memory" "no figure (see above)" no
  fi
  echo
fi

# ------------------------------------------------- target 4's counts ---

# Counts of a complete run on the shipped example that do not move with the
# machine's load: system calls (strace -f -c; at most 130), page faults
# (minor, /usr/bin/time; at most the floor's + 16), each of a second run on
# a fresh copy (the first makes the display files), beside the floor's. The
# instructions are measured with the others (callgrind) above.

# syscalls_of COMMAND...: the system calls of one run of COMMAND in the
# current directory, the counter put back first.
syscalls_of() {
  cp counter.saved quote1.num
  strace -f -c -o summary.txt "$@" </dev/null >stdout.txt 2>/dev/null || true
  awk '$NF == "total" { print $4 }' summary.txt
}

# faults_of COMMAND...: the minor page faults of a run of COMMAND in the
# current directory, the median of five, the counter put back before each.
faults_of() {
  local i
  for i in 1 2 3 4 5; do
    cp counter.saved quote1.num
    "${no_aslr[@]}" /usr/bin/time -f '%R' -o faults.txt "$@" </dev/null >stdout.txt 2>/dev/null || true
    tail -1 faults.txt
  done | sort -n | sed -n 3p
}

if ! wanted 4; then
  :
elif [[ -z $floor_bin ]]; then
  skip "4 system calls" "no floor program"
  skip "4 page faults" "no floor program"
else
  echo "== a complete run's counts (the shipped example, a second run)"
  prepare example 1
  floor_bytes
  if have strace; then
    run_calls=$(syscalls_of "$bin" dictumix.cfg)
    floor_calls=$(syscalls_of "$floor_bin" dictumix.cfg)
    echo "  system calls (strace -f -c): ${run_calls:-?}, the floor ${floor_calls:-?}"
    if [[ -n $run_calls ]]; then
      verdict "4 system calls" "$run_calls, the floor's ${floor_calls:-?} (limit 130)" \
        "$( ((run_calls <= 130)) && echo ok)"
    else
      verdict "4 system calls" "no figure" no
    fi
  else
    skip "4 system calls" "strace not installed"
  fi
  if [[ -x /usr/bin/time ]]; then
    run_faults=$(faults_of "$bin" dictumix.cfg)
    floor_faults=$(faults_of "$floor_bin" dictumix.cfg)
    echo "  minor page faults (/usr/bin/time, median of 5): ${run_faults:-?}, the floor ${floor_faults:-?}"
    if [[ -n $run_faults && -n $floor_faults ]]; then
      verdict "4 page faults" "$run_faults, the floor's $floor_faults (limit the floor's + 16)" \
        "$( ((run_faults <= floor_faults + 16)) && echo ok)"
    else
      verdict "4 page faults" "no figure" no
    fi
  else
    skip "4 page faults" "/usr/bin/time not installed"
  fi
  echo
fi

# -------------------------------------------------------------- target 7 ---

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

if ! wanted 7; then
  :
elif have strace; then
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
  verdict "7 buffered writes" "no per-byte calls, one write per console operation" $io_ok
  echo
else
  skip "7 buffered writes" "strace not installed"
fi

# -------------------------------------------------------------- target 8 ---

# make_fortunes FILE BYTES: fortune text of about BYTES bytes, the same on
# every machine, mixed as the fortune files of a system are: quotations of
# one to four lines, one in ten with curly quotes and a dash in UTF-8, and
# a few whose line breaks import changes (one in 25 a poem of ten short
# lines, re-flowed; one in 25 a paragraph with a line too long for the
# frame, wrapped), each with an attribution after tabs.
make_fortunes() {
  awk -v bytes="$2" '
    BEGIN {
      nw = split("the quiet mind sees far and the busy hand builds what the patient " \
                 "heart has planned long before any word is said aloud to anyone", w, " ")
      size = 0
      for (i = 1; size < bytes; i++) {
        kind = i % 25
        text = ""
        if (kind == 0) {
          for (j = 1; j <= 10; j++) text = text w[(i + j) % nw + 1] " " w[(i * j) % nw + 1] "\n"
        } else {
          lines = (kind == 1) ? 2 : 1 + i % 4
          for (j = 1; j <= lines; j++) {
            len = (kind == 1 && j == 1) ? 90 : 30 + (i * 7 + j * 13) % 40
            line = (j > 1) ? "" : (i % 10 == 3) ? "\342\200\234#" i "\342\200\235 \342\200\224" : "#" i
            k = i + j * 3
            while (length(line) < len) { line = line " " w[k % nw + 1]; k++ }
            text = text line "\n"
          }
        }
        text = text "\t\t-- Author number " i "\n%\n"
        printf "%s", text
        size += length(text)
      }
    }' >"$1.tmp"
  mv "$1.tmp" "$1"
}

# peak_kib COMMAND...: the peak resident memory (KiB) of one run of
# COMMAND, its output discarded.
peak_kib() {
  /usr/bin/time -f "%M" -o time.txt "$@" >/dev/null 2>&1 || true
  tail -1 time.txt
}

# median_ms CSV ROW: the median wall time (ms) of row ROW (from 1) of a
# hyperfine CSV export.
median_ms() { awk -F, -v row="$2" 'NR == row + 1 { printf "%.2f", 1000 * $5 }' "$1"; }

quotes_bin=$(dirname "$bin")/dictumix-quotes
if ! wanted 8; then
  :
elif [[ ! -x $quotes_bin ]]; then
  skip "8 import" "no dictumix-quotes beside $bin"
elif ! have strfile; then
  skip "8 import" "strfile not installed (package fortune-mod)"
elif [[ ! -x /usr/bin/time ]] || ! have hyperfine; then
  skip "8 import" "/usr/bin/time or hyperfine not installed"
else
  echo "== import against strfile (hyperfine -N medians in ms, one run's peak resident memory)"
  for mb in 1 10 100; do
    if [[ $(cat "$bench/fortunes-version" 2>/dev/null) != 2 || ! -f $bench/fortunes${mb}mb.txt ]]; then
      echo "making $bench/fortunes${mb}mb.txt"
      make_fortunes "$bench/fortunes${mb}mb.txt" $((mb * 1000000))
    fi
  done
  echo 2 >"$bench/fortunes-version"
  cd "$bench"
  cleanup
  scratch=$(mktemp -d "$bench/run.XXXXXX")
  cd "$scratch"
  import_ok=ok
  printf '  %-8s %12s %12s %14s %14s %14s %14s %8s\n' input "strfile ms" "strfile KiB" \
    "import ms" "import KiB" "import -o ms" "import -o KiB" "ratio"
  for mb in 1 10 100; do
    input=$bench/fortunes${mb}mb.txt
    runs=$((mb == 1 ? 30 : mb == 10 ? 10 : 5))
    # The three commands in one hyperfine call, so they share the machine's
    # state; import's standard output goes through a pipe.
    if ! hyperfine -N --style none --warmup 1 --runs "$runs" --output=pipe --export-csv import.csv \
        "strfile -s $input $scratch/fortunes.dat" "$quotes_bin import $input" \
        "$quotes_bin import -o $scratch/named.txt $input" >hyperfine.txt 2>&1; then
      tail -3 hyperfine.txt >&2
      import_ok=no
      continue
    fi
    st=$(median_ms import.csv 1)
    it=$(median_ms import.csv 2)
    ot=$(median_ms import.csv 3)
    sm=$(peak_kib strfile -s "$input" "$scratch/fortunes.dat")
    im=$(peak_kib "$quotes_bin" import "$input")
    om=$(peak_kib "$quotes_bin" import -o "$scratch/named.txt" "$input")
    r=$(ratio "$it" "$st")
    printf '  %-8s %12s %12s %14s %14s %14s %14s %8s\n' "${mb} MB" "$st" "$sm" "$it" "$im" "$ot" "$om" "$r"
    at_most "$r" 4 || import_ok=no
    eval "memory_$mb=$im"
  done
  at_most "$memory_100" 32768 || import_ok=no
  at_most "$memory_100" $((memory_1 + 1024)) || import_ok=no
  echo "  ratio: import to the standard output against strfile (limit 4); memory of import:"
  echo "  ${memory_1} KiB at 1 MB, ${memory_100} KiB at 100 MB (flat within 1024 KiB, at most 32768)."
  echo "  import -o writes its new file block by block as the standard output goes: shown, not in the target."
  verdict "8 import" "time at most 4 times strfile's, memory flat" $import_ok
  cd "$bench"
  cleanup
  scratch=""
  echo
fi

# -------------------------------------------------------------- target 9 ---

# Runs at once on one counter, on a tmpfs of the script's own (mounted under
# $bench, skipped when the mount is refused) and on the file system of
# $bench: the launcher (bench/at_once.c) keeps N runs on the shipped example
# going at once, starting the first N together and a new one whenever one
# ends, until it has started 10 N (60) or 5 N (300); the floor, started the
# same way, runs with --hold, keeping the counter's lock for its whole run,
# so that its runs' file work follows one run after another. Rounds
# alternate between the two, each on a counter put back to 1; after every
# round of the program the counter has moved once for every run that did
# not fail. runs/s is the runs of a round over its time, the median round's;
# the slowest run is the longest of all rounds, each run timed from its
# start to its end. One further round of each under strace -f counts the
# flock calls a run makes.

# next_counter COUNTER TIMES: the counter after TIMES runs from COUNTER on
# the shipped example.
next_counter() {
  local counter=$1 records i
  records=$(records_of example)
  for ((i = 0; i < $2; i++)); do
    if (( (counter - 1) % records + 1 == 1 )); then counter=2; else counter=$((counter + 1)); fi
  done
  echo "$counter"
}

# at_once_rounds ROUNDS N TOTAL DIR_PROGRAM DIR_FLOOR: ROUNDS pairs of
# alternating rounds of TOTAL runs, N at once, of the program in DIR_PROGRAM
# and of the floor in DIR_FLOOR; the launcher's lines go to
# at-once-program.txt and at-once-floor.txt in $bench. Returns 1 when a
# round of the program left a wrong counter.
at_once_rounds() {
  local rounds=$1 n=$2 total=$3 round expected side failed
  shift 3
  : >"$bench/at-once-program.txt"
  : >"$bench/at-once-floor.txt"
  for ((round = 0; round < rounds; round++)); do
    for side in $( ((round % 2 == 0)) && echo "program floor" || echo "floor program"); do
      if [[ $side == program ]]; then
        (cd "$1" && cp counter.saved quote1.num && "$at_once_bin" "$n" "$total" "$bin" dictumix.cfg \
          >>"$bench/at-once-program.txt" 2>>"$bench/at-once-errors.txt")
        failed=$(tail -1 "$bench/at-once-program.txt" | awk '{ print $5 }')
        expected=$(next_counter 1 $((total - ${failed:-0})))
        if [[ "$(cat "$1/quote1.num"; echo .)" != "$(printf ' %d \r\n.' "$expected")" ]]; then
          echo "  $total runs, $n at once, left quote1.num holding $(od -An -c "$1/quote1.num" | tr -s ' '), not $expected" >&2
          return 1
        fi
      else
        (cd "$2" && cp counter.saved quote1.num && "$at_once_bin" "$n" "$total" "$floor_bin" --hold dictumix.cfg \
          >>"$bench/at-once-floor.txt" 2>>"$bench/at-once-errors.txt")
      fi
    done
  done
}

# at_once_summary FILE: "RUNS/S SLOWEST_MS MEDIAN_RUN_MS FAILED CPU_MS" of
# the launcher's lines in FILE: the median round's runs per second, the
# slowest run of all rounds, the median of the rounds' median runs, the
# failed runs, the median of the rounds' processor time a run.
at_once_summary() {
  local median_run cpu
  median_run=$(sort -k4,4g "$1" | awk '{ m[NR] = $4 } END { if (NR) print m[int((NR + 1) / 2)] }')
  cpu=$(sort -k6,6g "$1" | awk '{ m[NR] = $6 } END { if (NR) print m[int((NR + 1) / 2)] }')
  awk '{ print $1 / $2, $3, $5 }' "$1" | sort -k1,1g | awk -v median_run="${median_run:-0}" -v cpu="${cpu:-0}" '
    { rate[NR] = $1; if ($2 > slowest) slowest = $2; failed += $3 }
    END {
      if (NR == 0) { print "0 0 0 0 0"; exit }
      printf "%.0f %.1f %.2f %d %.3f\n", rate[int((NR + 1) / 2)], 1000 * slowest, 1000 * median_run, failed,
        1000 * cpu
    }'
}

# flock_calls DIR N TOTAL COMMAND...: "MEAN MAX" flock calls a run makes in
# one round of TOTAL runs of COMMAND, N at once, in DIR, under strace -f.
flock_calls() {
  local dir=$1 n=$2 total=$3
  shift 3
  (cd "$dir" && cp counter.saved quote1.num &&
    strace -f -qq -e trace=flock -o flock.txt "$at_once_bin" "$n" "$total" "$@" >/dev/null 2>&1) || true
  awk -v total="$total" '$2 ~ /^flock\(/ { calls[$1]++; all++ }
    END { for (p in calls) if (calls[p] > most) most = calls[p]; printf "%.1f %d\n", all / total, most }' "$dir/flock.txt"
}

if ! wanted 9; then
  :
elif [[ -z $at_once_bin || -z $floor_bin ]]; then
  skip "9 runs at once" "no launcher or floor program (no cc to build bench/at_once.c and bench/floor.c)"
else
  echo "== runs at once on one counter (the shipped example, bench/at_once.c; the floor with --hold)"
  ratio_text=""    # the ratio at 60 on tmpfs, once measured
  ratio_ok=ok
  flock_ok=ok
  failed_runs=0
  counter_ok=ok
  file_systems=(default)
  tmpfs_dir=$bench/tmpfs.$$
  mkdir -p "$tmpfs_dir"
  if mount -t tmpfs -o size=64m,mode=0755 dictumix-bench "$tmpfs_dir" 2>"$bench/mount.txt"; then
    tmpfs_mount=$tmpfs_dir
    file_systems=(tmpfs default)
  else
    rmdir "$tmpfs_dir"
    echo "  no tmpfs: mounting one was refused ($(head -1 "$bench/mount.txt")); the default file system only"
  fi
  : >"$bench/at-once-errors.txt"
  printf '  %-30s %8s %9s %6s %11s %10s %7s %15s %7s\n' "" "runs/s" "floor r/s" "ratio" \
    "slowest ms" "median ms" "CPU ms" "flock/run" "failed"
  for fs in "${file_systems[@]}"; do
    if [[ $fs == tmpfs ]]; then scratch_base=$tmpfs_mount; else scratch_base=$bench; fi
    prepare example 1
    dir_program=$scratch
    scratch=""
    prepare example 1
    floor_bytes
    dir_floor=$scratch
    scratch=""
    for n in 60 300; do
      rounds=$((n == 60 ? 9 : 3))
      total=$((n == 60 ? 10 * n : 5 * n))
      if ! at_once_rounds "$rounds" "$n" "$total" "$dir_program" "$dir_floor"; then
        counter_ok=no
        continue
      fi
      read -r p_rate p_slowest p_median p_failed p_cpu < <(at_once_summary "$bench/at-once-program.txt")
      read -r f_rate f_slowest f_median f_failed f_cpu < <(at_once_summary "$bench/at-once-floor.txt")
      r=$(ratio "$p_rate" "$f_rate")
      flocks=-
      if have strace; then
        read -r mean most < <(flock_calls "$dir_program" "$n" "$n" "$bin" dictumix.cfg)
        flocks="$mean (max $most)"
        ((most <= 3)) || flock_ok=no
      fi
      printf '  %-30s %8s %9s %6s %11s %10s %7s %15s %7s\n' "dictumix, $n at once, $fs" "$p_rate" "$f_rate" "$r" \
        "$p_slowest" "$p_median" "$p_cpu" "$flocks" "$p_failed"
      if have strace && [[ $n == 60 ]]; then
        read -r mean most < <(flock_calls "$dir_floor" "$n" "$n" "$floor_bin" --hold dictumix.cfg)
        printf '  %-30s %8s %9s %6s %11s %10s %7s %15s %7s\n' "floor, $n at once, $fs" "$f_rate" - - \
          "$f_slowest" "$f_median" "$f_cpu" "$mean (max $most)" "$f_failed"
      fi
      failed_runs=$((failed_runs + p_failed + f_failed))
      if [[ $fs == tmpfs && $n == 60 ]]; then
        ratio_text="$r x the floor's runs/s, 60 at once on tmpfs (limit at least 0.5)"
        at_most 0.5 "$r" || ratio_ok=no
      fi
    done
    rm -rf "$dir_program" "$dir_floor"
  done
  # The most runs a second the launcher gets from this machine now: an
  # empty program started the same way, on which the floor's figure and
  # the ratio depend when the machine is busy.
  if [[ -n $empty_bin ]]; then
    for n in 60 300; do
      rates=$(for round in 1 2 3; do "$at_once_bin" "$n" $((n == 60 ? 10 * n : 5 * n)) "$empty_bin"; done |
        awk '{ print $1 / $2 }' | sort -g | sed -n 2p)
      printf '  %-30s %8.0f\n' "an empty program, $n at once" "${rates:-0}"
    done
  fi
  scratch_base=$bench
  if [[ -n $tmpfs_mount ]]; then
    umount "$tmpfs_mount" && rmdir "$tmpfs_mount" && tmpfs_mount=""
  fi
  if [[ -s $bench/at-once-errors.txt ]]; then
    echo "  standard error of the runs (first lines):"
    sort "$bench/at-once-errors.txt" | uniq -c | sort -rn | head -5 | sed 's/^/    /'
  fi
  echo "  rounds of 600 runs (60 at once) and 1500 (300 at once); slowest and median: one run's time, start to end;"
  echo "  CPU ms: a run's processor time (user and system); flock/run: the calls of one round of N runs under"
  echo "  strace -f, a run's mean (and the most one run made)"
  at_once_ok=ok
  flock_text="at most 3 flock calls in a run"
  if [[ $flock_ok != ok ]]; then flock_text="a run with more than 3 flock calls"; at_once_ok=no; fi
  if ! have strace; then flock_text="flock calls not counted (no strace)"; fi
  failed_text="no run failed"
  if ((failed_runs > 0)); then failed_text="$failed_runs runs failed"; at_once_ok=no; fi
  counter_text="the counter exact"
  if [[ $counter_ok != ok ]]; then counter_text="a wrong counter (see above)"; at_once_ok=no; fi
  [[ $ratio_ok == ok ]] || at_once_ok=no
  if [[ -z $ratio_text && $at_once_ok == ok ]]; then
    skip "9 runs at once" "no tmpfs to measure the ratio on; $flock_text; $failed_text; $counter_text"
  else
    verdict "9 runs at once" "${ratio_text:-no tmpfs}; $flock_text; $failed_text; $counter_text" $at_once_ok
  fi
  echo
fi

# In the order of the targets.
printf '%s\n' "${summary[@]}" | sort -s -t ' ' -k 2,2n
exit "$failed"
