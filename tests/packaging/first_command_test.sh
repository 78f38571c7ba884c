#!/bin/sh
# The README's first command on a machine that has a compiler, CMake and
# Ninja and nothing else: with GoogleTest and Google Benchmark hidden from
# CMake, a fresh configure succeeds and says that the tests are not built,
# the build makes both programs and no test, and the example run in a copy
# of examples/ writes the bytes that the tested build's run writes there
# (standard output, both display files and the counter).
#
# The fresh build is configured with the options of BUILD_DIR and given
# copies of its object files and ninja's logs, so that ninja compiles again
# only what the two builds compile differently; the rest is linking.
#
# Usage: first_command_test.sh CMAKE BUILD_DIR SOURCE_DIR [CACHE_OPTION...]
#   CACHE_OPTION: -DNAME=VALUE, the options BUILD_DIR was configured with.
set -u

cmake=$1
build_dir=$2
source_dir=$3
shift 3

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fresh=$work/build

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! "$cmake" -S "$source_dir" -B "$fresh" -G Ninja "$@" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$work/configure.txt" 2>&1; then
  cat "$work/configure.txt" >&2
  fail "the configure without GoogleTest failed"
fi
grep -q 'GoogleTest not found: the programs are built without their tests' "$work/configure.txt" ||
  fail "the configure without GoogleTest does not say that the tests are not built"

# The object files of the tested build, their times kept, and ninja's record
# of the commands that made them.
(cd "$build_dir" && find . -path ./tests -prune -o -name '*.o' -exec cp -p --parents -t "$fresh" {} +)
for log in .ninja_log .ninja_deps; do
  if [ -f "$build_dir/$log" ]; then cp -p "$build_dir/$log" "$fresh/$log"; fi
done

if ! "$cmake" --build "$fresh" >"$work/build.txt" 2>&1; then
  cat "$work/build.txt" >&2
  fail "the build without GoogleTest failed"
fi
for program in dictumix dictumix-quotes; do
  [ -x "$fresh/$program" ] || fail "the build without GoogleTest made no $program"
done
[ -e "$fresh/tests" ] && fail "the build without GoogleTest has a tests directory"

# The example, as the README runs it, by each build.
run_example() {
  mkdir -p "$1/example" && cp -n "$source_dir"/examples/* "$1/example/" || return 1
  (cd "$1/example" && "$2" dictumix.cfg </dev/null >stdout.txt 2>stderr.txt)
}
run_example "$fresh" ../dictumix
status=$?
[ "$status" -eq 0 ] || fail "the example run of the build without GoogleTest exited with $status"
mkdir -p "$work/tested"
run_example "$work/tested" "$build_dir/dictumix"
status=$?
[ "$status" -eq 0 ] || fail "the example run of the tested build exited with $status"
for file in stdout.txt stderr.txt bulletin.ans bulletin.asc quote1.num; do
  [ -f "$fresh/example/$file" ] || fail "the example run of the build without GoogleTest made no $file"
  cmp -s "$fresh/example/$file" "$work/tested/example/$file" ||
    fail "the example run of the build without GoogleTest wrote another $file than the tested build"
done
exit 0
