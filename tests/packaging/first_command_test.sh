#!/bin/sh
# The README's first command on a machine that has a compiler, CMake and
# Ninja and nothing else: with GoogleTest and Google Benchmark hidden from
# CMake, a fresh configure succeeds and says that the tests are not built;
# the command itself, as the README's Set-up gives it (its build directory
# `build` made a fresh one), in the source directory, builds both programs
# and no test, runs the example in a copy of examples/ and leaves the shell
# where it was, so that the next command can follow it; that run and one
# more in another copy write the bytes that the tested build's runs write
# there (standard output, both display files and the counter).
#
# The fresh build is configured first with the options of BUILD_DIR and
# given copies of its object files and ninja's logs, so that ninja compiles
# again only what the two builds compile differently; the rest is linking.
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

# The README's first command: the first line of the Set-up section that
# runs cmake, with its build directory made the fresh one.
readme_command=$(sed -n '/^## Set-up/,/^## /{/^    (\{0,1\}cmake /{s/^    //;p;q;}}' "$source_dir/README.md")
[ -n "$readme_command" ] || fail "the README's Set-up section holds no command that runs cmake"
case $readme_command in
  *"build/example"*"../dictumix dictumix.cfg"*) ;;
  *) fail "the README's first command does not run the example: $readme_command" ;;
esac
command=$(printf '%s\n' "$readme_command" | sed -E "s#(^|[ (])build([/ )]|$)#\1$fresh\2#g; s#(^|[ (])build([/ )]|$)#\1$fresh\2#g")
PATH=$(dirname "$cmake"):$PATH
export PATH
(
  cd "$source_dir" || exit 1
  eval "$command" </dev/null >"$work/build.txt" 2>&1
  status=$?
  pwd >"$work/after.txt"
  exit "$status"
)
status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/build.txt" >&2
  fail "the README's first command exited with $status: $command"
fi
[ "$(cat "$work/after.txt")" = "$source_dir" ] ||
  fail "the README's first command left the shell in $(cat "$work/after.txt"), not where it was"
[ -f "$fresh/example/bulletin.ans" ] || fail "the README's first command made no $fresh/example/bulletin.ans"
for program in dictumix dictumix-quotes; do
  [ -x "$fresh/$program" ] || fail "the build without GoogleTest made no $program"
done
[ -e "$fresh/tests" ] && fail "the build without GoogleTest has a tests directory"

# The example by each build: the README command's run, and one more in a
# copy of its own for the standard streams.
run_example() {
  mkdir -p "$1/example" && cp -n "$source_dir"/examples/* "$1/example/" || return 1
  (cd "$1/example" && "$2" dictumix.cfg </dev/null >stdout.txt 2>stderr.txt)
}
mkdir -p "$work/tested" "$work/tested-again" "$work/again"
run_example "$work/tested" "$build_dir/dictumix"
status=$?
[ "$status" -eq 0 ] || fail "the example run of the tested build exited with $status"
for file in bulletin.ans bulletin.asc quote1.num; do
  cmp -s "$fresh/example/$file" "$work/tested/example/$file" ||
    fail "the README command's run wrote another $file than the tested build"
done
run_example "$work/again" "$fresh/dictumix"
status=$?
[ "$status" -eq 0 ] || fail "the example run of the build without GoogleTest exited with $status"
for file in stdout.txt stderr.txt bulletin.ans bulletin.asc quote1.num; do
  [ -f "$work/again/example/$file" ] || fail "the example run of the build without GoogleTest made no $file"
  cmp -s "$work/again/example/$file" "$work/tested/example/$file" ||
    fail "the example run of the build without GoogleTest wrote another $file than the tested build"
done
exit 0
