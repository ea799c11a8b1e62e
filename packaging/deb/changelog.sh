#!/bin/sh
# Writes the Debian changelog of the package on standard output, made from
# the changelog kept for readers of the source:
#
#   packaging/deb/changelog.sh CHANGELOG.md BUILD/deb/control
#
# Each "## VERSION (YYYY-MM-DD)" heading of CHANGELOG.md becomes an entry
# "nodebell (VERSION) unstable; urgency=medium", each "- " item a "  * "
# item with its continuation lines (indented by two blanks), and the entry is
# signed by the package's Maintainer (from the control file) at 00:00 UTC of
# the release day. Back quotes are dropped; other lines are not copied.
set -eu
changes=$1 control=$2

maintainer=$(sed -n 's/^Maintainer: //p' "$control")
[ -n "$maintainer" ] || { echo "changelog.sh: no Maintainer in $control" >&2; exit 1; }

LC_ALL=C awk -v maintainer="$maintainer" '
  function sign() { if (day != "") printf "\n -- %s  %s\n", maintainer, day }
  /^## / {
    if (!match($0, /^## [^ ]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/)) {
      print "changelog.sh: not a release heading: " $0 >"/dev/stderr"; failed = 1; exit 1
    }
    sign()
    if (day != "") print ""
    version = $2; date = substr($3, 2, 10)
    command = "date -u -R -d \"" date " 00:00:00\""
    command | getline day; close(command)
    printf "nodebell (%s) unstable; urgency=medium\n\n", version
    next
  }
  day == "" { next }
  { gsub(/`/, "") }
  /^- /  { print "  * " substr($0, 3); next }
  /^  [^ ]/ { print "    " substr($0, 3); next }
  END { if (!failed) sign() }
' "$changes"
