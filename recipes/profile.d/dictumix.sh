# Dictumix at logon: the next quotation on the terminal of every
# interactive login shell. Copy this file to /etc/profile.d/dictumix.sh;
# /etc/profile reads it for every login shell, so it is written for any
# POSIX shell and changes nothing in the shell that reads it.
#
# A shared rotation (the default): every user's logon shows the next
# quotation of one set-up, in $DICTUMIX_DIR or else /var/lib/dictumix, made
# for the members of a group with
#     dictumix-quotes init --group dictumix /var/lib/dictumix
# A rotation of each user's own: set dictumix_rotation=per-user below (or
# DICTUMIX_ROTATION=per-user in the environment); each user's set-up is
# then $DICTUMIX_DIR or else ${XDG_STATE_HOME:-$HOME/.local/state}/dictumix,
# made by dictumix-quotes init at the first logon.
#
# The run reads its standard input from /dev/null, so it never waits for
# a key: a broken set-up prints its report and the line that says what is
# wrong, and the logon goes on. Shells that are not interactive (scripts,
# scp, ssh HOST COMMAND) show nothing.
case $- in
  *i*)
    (
      dictumix_rotation=${DICTUMIX_ROTATION:-shared}
      command -v dictumix >/dev/null 2>&1 || exit 0
      if [ "$dictumix_rotation" = per-user ]; then
        dir=${DICTUMIX_DIR:-${XDG_STATE_HOME:-$HOME/.local/state}/dictumix}
        if [ ! -e "$dir/dictumix.cfg" ]; then
          mkdir -p -- "$dir" && dictumix-quotes init "$dir" >/dev/null || exit 0
        fi
      else
        dir=${DICTUMIX_DIR:-/var/lib/dictumix}
      fi
      if ! cd -- "$dir" 2>/dev/null; then
        echo "dictumix: $dir: no such directory (the set-up of the logon's quotation; make it with dictumix-quotes init)" >&2
        exit 0
      fi
      dictumix dictumix.cfg </dev/null
    )
    ;;
esac
