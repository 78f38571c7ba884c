#!/bin/sh
# The recipes of recipes/ (installed under share/doc/dictumix/examples/),
# each run as the system would run it, on a set-up in a scratch directory
# named by DICTUMIX_DIR, with the built programs first on PATH:
#   profile   profile.d/dictumix.sh read by interactive shells (bash and sh
#             on a pseudo-terminal) on a sound and a broken set-up: the
#             quotation, or the line saying what is wrong, and the logon
#             goes on without waiting for a key; shells that are not
#             interactive run nothing.
#   per-user  the same with a rotation of the user's own, made by
#             dictumix-quotes init at the first logon (skipped while init
#             is not there).
#   motd      update-motd.d/50-dictumix through run-parts: UTF-8 with LF
#             line ends and no control character, the box the run drew; on
#             a broken set-up nothing at all, exit 0, the reason on the
#             standard error.
#   units     dictumix.service and dictumix.timer through systemd-analyze
#             verify (skipped where it is missing), and the service's
#             commands run as systemd would run them; as root, its first
#             run as the service user makes a set-up that other members
#             of its group share.
#   cron      the job line of cron.d/dictumix run as cron runs it.
#
# Usage: recipes_test.sh RECIPE BUILD_DIR SOURCE_DIR
# Exits 77 when the recipe cannot be tried here.
set -u

recipe=$1
build_dir=$(cd "$2" && pwd) || exit 2
source_dir=$(cd "$3" && pwd) || exit 2
recipes=$source_dir/recipes

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
skip() {
  echo "SKIP: $*"
  exit 77
}

# The built programs, found on PATH as the installed ones would be.
mkdir "$work/bin"
ln -s "$build_dir/dictumix" "$build_dir/dictumix-quotes" "$work/bin/"
PATH=$work/bin:/usr/bin:/bin
export PATH
unset DICTUMIX_DIR DICTUMIX_ROTATION XDG_STATE_HOME ENV BASH_ENV
HOME=$work/home
mkdir "$HOME"
export HOME

# Whether dictumix-quotes init makes a set-up.
has_init() {
  [ -f "$work/init-probe/dictumix.cfg" ] && return 0
  [ -e "$work/init-probe" ] && return 1
  dictumix-quotes init "$work/init-probe" >/dev/null 2>&1 && [ -f "$work/init-probe/dictumix.cfg" ]
}

# A sound set-up in DIR: made by init where it is there, else the shipped
# example.
make_setup() {
  if has_init; then
    dictumix-quotes init "$1" >/dev/null || return 1
  else
    mkdir -p "$1" && cp "$source_dir"/examples/dictumix.cfg "$source_dir"/examples/quotes.txt \
      "$source_dir"/examples/quote1.num "$1/"
  fi
}

# The number in DIR/quote1.num.
counter() { tr -dc '0-9-' <"$1/quote1.num"; }

# Waits until FILE holds TEXT, for at most SECONDS; true when it came.
wait_for_text() {
  tries=$(($3 * 20))
  while [ "$tries" -gt 0 ]; do
    grep -aqF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

# Runs COMMAND (a shell command line) on a pseudo-terminal of its own,
# through script(1), its keyboard open and silent: a program that waits
# for a key waits there. Its output goes to $work/out.tty; the shell's exit
# status is returned, or 124 when it had not ended after 60 seconds.
on_terminal() {
  rm -f "$work/keys" "$work/out.tty"
  mkfifo "$work/keys" || return 1
  exec 3<>"$work/keys"
  timeout 60 script -qec "$1" /dev/null <"$work/keys" >"$work/out.tty" 2>&1
  result=$?
  exec 3>&-
  return "$result"
}

# The rc file an interactive shell reads: the snippet, as /etc/profile
# sources it, then a mark that the logon went on, then the end.
logon_rc() {
  printf '. %s\necho LOGON-GOES-ON\nexit 0\n' "$1" >"$work/rc"
}

test_profile() {
  command -v script >/dev/null || skip "script (util-linux) is not installed"
  snippet=$recipes/profile.d/dictumix.sh
  shared=$work/shared
  make_setup "$shared" || { fail "cannot make the set-up"; return; }
  DICTUMIX_DIR=$shared
  export DICTUMIX_DIR
  logon_rc "$snippet"

  # Interactive shells, bash and sh, on a sound set-up: the box, the
  # counter moved on by one, the logon goes on.
  for shell in "bash --noprofile --rcfile $work/rc -i" "env ENV=$work/rc sh -i"; do
    before=$(counter "$shared")
    on_terminal "$shell"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$shell on a sound set-up exited with $rc: $(cat "$work/out.tty")"
    grep -aq 'Dictumix version' "$work/out.tty" || fail "$shell on a sound set-up showed no bulletin"
    grep -aq LOGON-GOES-ON "$work/out.tty" || fail "$shell on a sound set-up did not go on after the run"
    [ "$(counter "$shared")" -eq $((before + 1)) ] ||
      fail "$shell moved the counter from $before to $(counter "$shared"), not by one"
  done

  # Shells that are not interactive, on the same terminal: nothing runs.
  for shell in "bash -c '. $snippet; echo LOGON-GOES-ON'" "sh -c '. $snippet; echo LOGON-GOES-ON'"; do
    before=$(counter "$shared")
    on_terminal "$shell"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$shell exited with $rc"
    grep -aq LOGON-GOES-ON "$work/out.tty" || fail "$shell did not go on"
    grep -aq 'Dictumix version' "$work/out.tty" && fail "$shell (not interactive) showed the bulletin"
    [ "$(counter "$shared")" -eq "$before" ] || fail "$shell (not interactive) moved the counter"
  done

  # A user who may not write the counter (outside the group of a shared
  # rotation) is shown nothing, and the rotation stays where it was.
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$work"
    before=$(counter "$shared")
    on_terminal "setpriv --reuid=65534 --regid=65534 --clear-groups bash --noprofile --rcfile $work/rc -i"
    grep -aq LOGON-GOES-ON "$work/out.tty" || fail "the logon of a user outside the rotation did not go on"
    grep -aqE 'Dictumix version|module DICTUM10|dictumix:' "$work/out.tty" &&
      fail "a user outside the rotation was shown the run: $(tr -d '\r' <"$work/out.tty")"
    [ "$(counter "$shared")" -eq "$before" ] || fail "the logon of a user outside the rotation moved the counter"
  fi

  # A broken set-up: the line that says what is wrong, no key awaited, the
  # logon goes on.
  mv "$shared/quotes.txt" "$shared/quotes.gone"
  for shell in "bash --noprofile --rcfile $work/rc -i" "env ENV=$work/rc sh -i"; do
    on_terminal "$shell"
    rc=$?
    [ "$rc" -eq 124 ] && fail "$shell on a broken set-up waited: $(tr -d '\r' <"$work/out.tty" | tail -n 3)"
    grep -aq 'Hit any key' "$work/out.tty" && fail "$shell on a broken set-up asked for a key"
    grep -aq 'dictumix: quotes.txt: No such file or directory' "$work/out.tty" ||
      fail "$shell on a broken set-up did not say what is wrong: $(tr -d '\r' <"$work/out.tty")"
    grep -aq LOGON-GOES-ON "$work/out.tty" || fail "$shell on a broken set-up did not go on"
  done

  # What the standard input from /dev/null spares the logon: the same
  # snippet reading the terminal waits for a key.
  sed 's|dictumix dictumix.cfg </dev/null|dictumix dictumix.cfg|' "$snippet" >"$work/waiting.sh"
  cmp -s "$snippet" "$work/waiting.sh" && fail "the snippet's run has no standard input from /dev/null"
  logon_rc "$work/waiting.sh"
  rm -f "$work/keys" "$work/out.tty"
  mkfifo "$work/keys"
  exec 3<>"$work/keys"
  timeout 60 script -qec "bash --noprofile --rcfile $work/rc -i" /dev/null <"$work/keys" >"$work/out.tty" 2>&1 &
  waiting=$!
  if wait_for_text "$work/out.tty" 'Hit any key' 30; then
    # The wait takes the keys typed once it waits, not before: keys until
    # the logon goes on.
    tries=600
    while [ "$tries" -gt 0 ] && ! grep -aq LOGON-GOES-ON "$work/out.tty"; do
      printf k >&3
      sleep 0.05
      tries=$((tries - 1))
    done
    grep -aq LOGON-GOES-ON "$work/out.tty" || fail "the control run did not end after its key"
  else
    fail "the control run, reading the terminal, did not wait for a key"
  fi
  kill "$waiting" 2>/dev/null
  wait "$waiting"
  exec 3>&-

  # A directory that is not there.
  DICTUMIX_DIR=$work/none
  logon_rc "$snippet"
  on_terminal "bash --noprofile --rcfile $work/rc -i"
  grep -aq "dictumix: $work/none: no such directory" "$work/out.tty" ||
    fail "a missing directory is not named: $(tr -d '\r' <"$work/out.tty")"
  grep -aq LOGON-GOES-ON "$work/out.tty" || fail "a missing directory stopped the logon"
}

test_per_user() {
  command -v script >/dev/null || skip "script (util-linux) is not installed"
  has_init || skip "dictumix-quotes init is not there yet"
  DICTUMIX_ROTATION=per-user
  export DICTUMIX_ROTATION
  logon_rc "$recipes/profile.d/dictumix.sh"
  own=$HOME/.local/state/dictumix
  on_terminal "bash --noprofile --rcfile $work/rc -i"
  [ -f "$own/dictumix.cfg" ] || fail "the first logon made no set-up in $own: $(tr -d '\r' <"$work/out.tty")"
  grep -aq 'Dictumix version' "$work/out.tty" || fail "the first logon showed no bulletin"
  first=$(counter "$own")
  on_terminal "bash --noprofile --rcfile $work/rc -i"
  [ "$(counter "$own")" -eq $((first + 1)) ] || fail "the second logon did not move the user's counter on"
  grep -aq LOGON-GOES-ON "$work/out.tty" || fail "the second logon did not go on"
  # XDG_STATE_HOME moves it.
  XDG_STATE_HOME=$work/state
  export XDG_STATE_HOME
  on_terminal "bash --noprofile --rcfile $work/rc -i"
  [ -f "$work/state/dictumix/dictumix.cfg" ] || fail "XDG_STATE_HOME=$work/state made no set-up there"
}

test_motd() {
  command -v run-parts >/dev/null || skip "run-parts is not installed"
  command -v iconv >/dev/null || skip "iconv is not installed"
  mkdir "$work/motd"
  cp "$recipes/update-motd.d/50-dictumix" "$work/motd/"
  chmod 755 "$work/motd/50-dictumix"
  printf '#!/bin/sh\necho after\n' >"$work/motd/60-after"
  chmod 755 "$work/motd/60-after"
  shared=$work/shared
  make_setup "$shared" || { fail "cannot make the set-up"; return; }
  DICTUMIX_DIR=$shared
  export DICTUMIX_DIR

  # A sound set-up: the box of the run, as the plain file holds it
  # (without configuration lines 6 and 7), in UTF-8 with LF line ends.
  before=$(counter "$shared")
  run-parts --lsbsysinit "$work/motd" >"$work/motd.out" 2>"$work/motd.err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "run-parts on a sound set-up exited with $rc"
  [ -s "$work/motd.err" ] && fail "a sound set-up told on the standard error: $(cat "$work/motd.err")"
  [ "$(counter "$shared")" -eq $((before + 1)) ] || fail "the MOTD's run did not move the counter on by one"
  sed '$d' "$work/motd.out" >"$work/box.utf8"
  [ "$(tail -n 1 "$work/motd.out")" = after ] || fail "the next script of the MOTD did not follow"
  sed '1d;$d' "$shared/bulletin.asc" | tr -d '\r' | iconv -f CP437 -t UTF-8 >"$work/expected"
  cmp -s "$work/box.utf8" "$work/expected" ||
    fail "the MOTD is not the box of bulletin.asc in UTF-8: $(diff "$work/expected" "$work/box.utf8" | head -n 5)"
  iconv -f UTF-8 -t UTF-8 "$work/motd.out" >/dev/null 2>&1 || fail "the MOTD is not UTF-8"
  LC_ALL=C grep -aq "$(printf '\r')" "$work/motd.out" && fail "the MOTD holds a CR"
  head -n 1 "$work/box.utf8" | grep -q '^╔═*╗$' || fail "the MOTD does not begin with the box's top border"
  widths=$(while IFS= read -r line; do printf '%s' "$line" | LC_ALL=C.UTF-8 wc -m; done <"$work/box.utf8" | sort -u)
  [ "$widths" = 79 ] || fail "the MOTD's lines are not all 79 characters wide: $widths"

  # A quotation holding control bytes: none of them reaches the MOTD.
  printf '\033[31mRed\007 alarm\033[0m\376\376\376\376\376\376Someone\r\n' >"$shared/quotes.txt"
  printf ' 1 \r\n' >"$shared/quote1.num"
  run-parts --lsbsysinit "$work/motd" >"$work/motd.out" 2>/dev/null
  grep -aq '\[31mRed alarm\[0m' "$work/motd.out" || fail "the quotation is not in the MOTD: $(cat "$work/motd.out")"
  LC_ALL=C grep -aq '[[:cntrl:]]' "$work/motd.out" && fail "the MOTD holds a control byte"

  # Broken set-ups: nothing at all in the MOTD, exit 0, the reason on the
  # standard error; the rotation stays where it was.
  rm "$shared/quotes.txt"
  before=$(counter "$shared")
  run-parts --lsbsysinit "$work/motd" >"$work/motd.out" 2>"$work/motd.err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "run-parts on a broken set-up exited with $rc"
  [ "$(cat "$work/motd.out")" = after ] || fail "a broken set-up put something in the MOTD: $(cat "$work/motd.out")"
  grep -q '^dictumix: quotes.txt: No such file or directory' "$work/motd.err" ||
    fail "a broken set-up does not say what is wrong: $(cat "$work/motd.err")"
  grep -q '^50-dictumix: the run in .* failed with exit status 53; no quotation in the message of the day$' \
    "$work/motd.err" || fail "the script does not say that it left the quotation out: $(cat "$work/motd.err")"
  [ "$(counter "$shared")" -eq "$before" ] || fail "a failed MOTD run moved the counter"
  DICTUMIX_DIR=$work/none
  run-parts --lsbsysinit "$work/motd" >"$work/motd.out" 2>"$work/motd.err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "run-parts on a missing directory exited with $rc"
  [ "$(cat "$work/motd.out")" = after ] || fail "a missing directory put something in the MOTD"
  grep -q "^50-dictumix: $work/none: no such directory; no quotation in the message of the day$" \
    "$work/motd.err" || fail "a missing directory is not named: $(cat "$work/motd.err")"
}

# A command line of the service, as systemd gives it to the shell: $$ is
# a dollar, %S the state directories' root.
# The group dictumix of the unit is GROUP when one is given.
unit_command() {
  sed -n "s/^$1=//p" "$recipes/dictumix.service" |
    sed -e 's/\$\$/$/g' -e "s|%S|$work/state|g" -e "s/--group dictumix /--group ${2:-dictumix} /g"
}

test_units() {
  command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
  mkdir -p "$work/units" "$work/man/man1"
  cp "$recipes/dictumix.service" "$recipes/dictumix.timer" "$work/units/"
  # Documentation= names the manual pages, which verify looks up.
  ln -s "$source_dir"/man/dictumix.1 "$source_dir"/man/dictumix-quotes.1 "$work/man/man1/"
  if ! MANPATH=$work/man systemd-analyze verify "$work/units/dictumix.service" "$work/units/dictumix.timer" \
      >"$work/verify.out" 2>&1 || [ -s "$work/verify.out" ]; then
    fail "systemd-analyze verify: $(cat "$work/verify.out")"
  fi
  grep -qx 'StateDirectory=dictumix' "$recipes/dictumix.service" || fail "the service has no state directory"
  grep -qx 'WorkingDirectory=%S/dictumix' "$recipes/dictumix.service" ||
    fail "the service does not work in its state directory"
  grep -q '^User=' "$recipes/dictumix.service" || fail "the service names no service user"

  # The group dictumix of the unit: one made for this run where root may
  # (removed at the end), else the caller's own.
  unit_group=$(id -gn)
  made_group=
  if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && [ -x /usr/sbin/groupadd ]; then
    if /usr/sbin/groupadd "dictumix-recipe-$$"; then
      made_group=dictumix-recipe-$$
      unit_group=$made_group
      trap '/usr/sbin/groupdel "$made_group" 2>/dev/null; rm -rf "$work"' EXIT
    else
      fail "cannot make the group dictumix-recipe-$$"
    fi
  fi

  # Its commands, in the order systemd runs them, in the state directory
  # systemd made; the first run makes the set-up where init is there.
  state=$work/state/dictumix
  mkdir -p "$state"
  has_init || make_setup "$state"
  DICTUMIX_DIR=$(sed -n 's/^Environment=DICTUMIX_DIR=//p' "$recipes/dictumix.service" | sed "s|%S|$work/state|")
  [ "$DICTUMIX_DIR" = "$state" ] || fail "the service's DICTUMIX_DIR is $DICTUMIX_DIR, not its state directory"
  export DICTUMIX_DIR
  for round in 1 2; do
    (cd "$state" && eval "$(unit_command ExecStartPre "$unit_group")" && eval "$(unit_command ExecStart)") \
      </dev/null >/dev/null 2>"$work/unit.err" || fail "round $round of the service failed: $(cat "$work/unit.err")"
  done
  [ -s "$state/bulletin.ans" ] && [ -s "$state/bulletin.asc" ] || fail "the service made no display files"
  [ "$(counter "$state")" -eq 3 ] || fail "two rounds of the service left the counter at $(counter "$state"), not 3"
  # DICTUMIX_DIR from /etc/default/dictumix moves it elsewhere.
  make_setup "$work/bbs"
  DICTUMIX_DIR=$work/bbs
  (cd "$state" && eval "$(unit_command ExecStartPre "$unit_group")" && eval "$(unit_command ExecStart)") </dev/null >/dev/null ||
    fail "the service in DICTUMIX_DIR=$work/bbs failed"
  [ "$(counter "$work/bbs")" -eq 2 ] && [ "$(counter "$state")" -eq 3 ] ||
    fail "DICTUMIX_DIR=$work/bbs did not move the service's run there"
  test_unit_shared_rotation
}

# The first run of the service, as its user in the state directory systemd
# made (theirs, 2775), makes a set-up that the logon runs of the group's
# other members share: their runs complete and move the counter on.
test_unit_shared_rotation() {
  if [ -z "$made_group" ]; then
    echo "the shared rotation of the service's set-up is not tried: it needs root, setpriv and groupadd"
    return
  fi
  has_init || return
  gid=$(getent group "$made_group" | cut -d: -f3)
  chmod 755 "$work"
  shared_state=$work/state/shared
  mkdir -m 2775 "$shared_state" && chown 65534:"$gid" "$shared_state"
  first=$(unit_command ExecStartPre "$made_group")
  run=$(unit_command ExecStart)
  DICTUMIX_DIR=$shared_state
  (cd "$shared_state" && setpriv --reuid=65534 --regid="$gid" --clear-groups sh -c "$first && $run") \
    </dev/null >/dev/null 2>"$work/unit.err" || fail "the service's first run as its user failed: $(cat "$work/unit.err")"
  for member in 65533 65532; do
    (cd "$shared_state" && setpriv --reuid="$member" --regid=65534 --groups="$gid" dictumix dictumix.cfg) \
      </dev/null >/dev/null 2>"$work/unit.err" ||
      fail "a member's run on the set-up of the service's first run failed: $(cat "$work/unit.err")"
  done
  [ "$(counter "$shared_state")" -eq 4 ] ||
    fail "the service's run and two members' runs left the counter at $(counter "$shared_state"), not 4"
  /usr/sbin/groupdel "$made_group" || fail "cannot remove the group $made_group"
  trap 'rm -rf "$work"' EXIT
}

test_cron() {
  table=$recipes/cron.d/dictumix
  job=$(grep -v '^[[:space:]]*#' "$table" | grep -v '^[A-Za-z_][A-Za-z_0-9]*=' | grep -v '^[[:space:]]*$')
  [ "$(printf '%s\n' "$job" | wc -l)" -eq 1 ] || fail "cron.d/dictumix holds other than one job: $job"
  # Five time fields, the user, the command.
  printf '%s\n' "$job" | awk '{ exit !($1 == "0" && $2 == "0" && $6 == "dictumix") }' ||
    fail "the job does not run daily at midnight as dictumix: $job"
  command=$(printf '%s\n' "$job" | sed -E 's/^([^[:space:]]+[[:space:]]+){6}//')
  # cron's own PATH is /usr/bin:/bin: the table's must reach a program
  # installed from source in /usr/local/bin as well as a packaged one.
  table_path=$(sed -n 's/^PATH=//p' "$table")
  case ":$table_path:" in
    *:/usr/local/bin:*) case ":$table_path:" in *:/usr/bin:*) ;; *) fail "the table's PATH '$table_path' lacks /usr/bin" ;; esac ;;
    *) fail "the table's PATH is '$table_path', which reaches no dictumix in /usr/local/bin and /usr/bin" ;;
  esac
  shared=$work/shared
  make_setup "$shared" || { fail "cannot make the set-up"; return; }
  DICTUMIX_DIR=$shared
  export DICTUMIX_DIR
  before=$(counter "$shared")
  (cd "$HOME" && sh -c "$command") >"$work/cron.out" 2>"$work/cron.err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "the cron job exited with $rc"
  [ -s "$work/cron.out" ] || [ -s "$work/cron.err" ] && fail "the cron job on a sound set-up gave mail"
  [ "$(counter "$shared")" -eq $((before + 1)) ] || fail "the cron job did not move the counter on by one"
  rm "$shared/quotes.txt"
  (cd "$HOME" && sh -c "$command") >"$work/cron.out" 2>"$work/cron.err"
  rc=$?
  [ "$rc" -eq 53 ] || fail "the cron job on a broken set-up exited with $rc, not 53"
  [ -s "$work/cron.out" ] && fail "the cron job mailed the failure report: $(cat "$work/cron.out")"
  grep -q '^dictumix: quotes.txt: No such file or directory' "$work/cron.err" ||
    fail "the cron job's mail does not say what is wrong: $(cat "$work/cron.err")"
}

case $recipe in
  profile) test_profile ;;
  per-user) test_per_user ;;
  motd) test_motd ;;
  units) test_units ;;
  cron) test_cron ;;
  *)
    echo "usage: $0 profile|per-user|motd|units|cron BUILD_DIR SOURCE_DIR" >&2
    exit 2
    ;;
esac
exit "$status"
