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
# scp, ssh HOST COMMAND) show nothing, nor do users who may not write the
# rotation's counter (those outside the group of a shared one).
#
# The run clears the screen before it draws the box, so what the login
# printed before it (the message of the day, "Last login") goes from
# view: with the update-motd.d recipe as well, users see its quotation
# only for an instant.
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
      # Every run writes the counter: a user who may not (one outside the
      # group of a shared rotation) has no part in it and is shown nothing,
      # rather than a failure at each logon.
      [ ! -e quote1.num ] || [ -w quote1.num ] || exit 0
      dictumix dictumix.cfg </dev/null
    )
    ;;
esac
