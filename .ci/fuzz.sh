#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzzer.cc) with clang and runs each
# for FUZZ_SECONDS seconds (default 60) on a copy of its seed corpus in
# tests/fuzz_corpus/<target>; the committed corpus is never touched. Fails
# when a target reports a crash, a hang, a leak, a sanitizer finding or a
# broken invariant; the inputs that did it are kept in <build>/fuzz-findings.
#
#   FUZZ_SECONDS=10 .ci/fuzz.sh            # quicker
#   FUZZ_BUILD_DIR=build-fuzz .ci/fuzz.sh  # the build directory (default)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${FUZZ_SECONDS:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: FUZZ_SECONDS must be a positive number of seconds, not '$seconds'" >&2
  exit 2
fi
build=${FUZZ_BUILD_DIR:-build-fuzz}
[[ $build = /* ]] || build=$root/$build

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DDICTUMIX_FUZZ=ON -DDICTUMIX_TESTS=OFF -DDICTUMIX_WERROR=ON
cmake --build "$build" --target dictumix_fuzzers -j "$(nproc)"

work=$(mktemp -d "${TMPDIR:-/tmp}/dictumix-fuzz-ci.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
findings=$build/fuzz-findings
rm -rf -- "$findings"

shopt -s nullglob
fuzzers=("$build"/fuzz/*_fuzzer)
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no fuzz target was built" >&2
  exit 1
fi

# The targets are independent and single-threaded: run them side by side.
declare -A pids=()
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  mkdir -p "$work/$name/corpus" "$work/$name/findings" "$work/$name/tmp"
  seeds=("$root/tests/fuzz_corpus/$name"/*)
  ((${#seeds[@]})) && cp -- "${seeds[@]}" "$work/$name/corpus/"
  options=()
  [[ -f $root/fuzz/$name.dict ]] && options+=(-dict="$root/fuzz/$name.dict")
  echo "fuzz: $name for ${seconds}s on ${#seeds[@]} seeds"
  TMPDIR=$work/$name/tmp "$fuzzer" "${options[@]}" \
    -max_len=65536 -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$work/$name/findings/" \
    "$work/$name/corpus" </dev/null >"$work/$name/log" 2>&1 &
  pids[$name]=$!
done

failed=()
for name in "${!pids[@]}"; do
  if wait "${pids[$name]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$' || true)
    echo "fuzz: $name passed (${runs:-?} runs)"
  else
    failed+=("$name")
    echo "fuzz: $name FAILED; the end of its log:"
    tail -n 80 "$work/$name/log"
    mkdir -p "$findings/$name"
    cp -- "$work/$name/log" "$findings/$name/"
    for finding in "$work/$name/findings"/*; do
      cp -- "$finding" "$findings/$name/"
      echo "fuzz: kept $findings/$name/$(basename "$finding"):"
      od -A d -c "$finding" | head -n 40
    done
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failing targets: ${failed[*]}; reproduce with <target> <finding>" >&2
  exit 1
fi
echo "fuzz: all targets passed"
