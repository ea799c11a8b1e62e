#!/usr/bin/env bash
# The installed units under a real systemd: a user manager of this test's
# own, with a journal of its own, in private namespaces, runs
# nodebell@.path and nodebell@.service exactly as `cmake --install` wrote
# them, on a BBS folder laid out under /srv/bbs as README.md says and owned
# by the BBS's user bbs, as whom the service runs, while the test writes the
# drop file the ways a BBS does. One case a call:
#
#   units_under_systemd.sh STAGED WORK CASE [CMAKE BUILD]
#
#   STAGED  an install of the build for the prefix /opt/nodebell, staged
#           (DESTDIR=STAGED cmake --install --prefix /opt/nodebell)
#   WORK    a scratch folder of this case's own
#   CASE    one of the cases at the end of this file
#   CMAKE BUILD  for the case that installs a program of its own
#
# Inside the namespace the staged install is mounted at /opt/nodebell, where
# its units name the program: the service's sandbox hides /tmp, /home and
# /root, so a program run from the build tree of a clone there would not be
# found, and the user bbs may not enter a folder such as /root at all.
# What holds in every case: each completed write of the drop file is followed
# by exactly one run of the program, which reads the whole file; a drop file
# deleted or still being written starts no run that fails or changes the
# node file; the program's own write of node.dat starts no run; no unit is
# left failed but where the case says so.
#
# The manager runs as root in a mount namespace where /run, /srv and /opt
# are file systems of its own, and /etc/passwd and /etc/group copies that
# add the user bbs where the machine has none, and a PID namespace that ends it with the test,
# under a cgroup of the test's own that is removed afterwards: nothing of the
# machine's own systemd, if it has one, is touched.
#
# To add a case: a function case_NAME that lays out /srv/bbs, starts the path
# unit, drives the drop file, calls quiet, and checks with runs, run_lines,
# bell and unit_result; then a line in CMakeLists.txt.
#
# Exit 0 passed, 1 failed, 77 skipped (not root, or no systemd here). With
# NODEBELL_REQUIRE_TOOLS=1 (the test command) a missing tool is a failure.
set -uo pipefail

# shellcheck source=../check_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../check_helpers.sh"

manager=/lib/systemd/systemd
journald=/lib/systemd/systemd-journald


# ---- Outside: a cgroup and the namespaces ----------------------------------

outside() {
  local staged=$1 work=$2
  [ "$(id -u)" -eq 0 ] || skip "the manager of this test runs as root"
  need unshare
  need systemctl
  need journalctl
  [ -x "$manager" ] && [ -x "$journald" ] ||
    { [ "${NODEBELL_REQUIRE_TOOLS:-0}" = 1 ] && fail "no $manager"; skip "no $manager"; }
  case $staged/ in /run/* | /srv/* | /opt/*) fail "the install $staged is hidden inside the namespace" ;; esac
  case $work/ in /run/* | /srv/* | /opt/*) fail "the work folder $work is hidden inside the namespace" ;; esac
  [ -x "$staged/opt/nodebell/bin/nodebell" ] || fail "no install for /opt/nodebell in $staged"
  rm -rf "$work" && mkdir -p "$work" || fail "no $work"

  # A cgroup of this test's own under the one it runs in, which the manager
  # takes for the root of its tree (a cgroup namespace).
  local mount own group
  mount=$(awk '$3 == "cgroup2" { print $2; exit }' /proc/self/mounts)
  own=$(sed -n 's/^0:://p' /proc/self/cgroup)
  [ -n "$mount" ] && [ -n "$own" ] || skip "no cgroup2 hierarchy here"
  group=$mount${own%/}/nodebell-units-$$
  mkdir "$group" 2>/dev/null || skip "cannot make a cgroup under $mount$own"
  (
    echo "$BASHPID" >"$group/cgroup.procs" || exit 90
    exec unshare --cgroup --mount --pid --fork --mount-proc bash "$0" --inside "$@"
  )
  local status=$?
  # The manager and everything it started ended with the PID namespace;
  # their cgroups are empty, and removed leaves first.
  find "$group" -depth -type d -exec rmdir {} + 2>/dev/null
  [ -d "$group" ] && echo "left behind: $group" >&2
  [ "$status" -eq 90 ] && skip "cannot enter a cgroup of its own"
  return "$status"
}

# ---- Inside: the manager, its journal, the BBS folder ----------------------

start_manager() {
  local work=$1 staged=$2
  mount --make-rprivate / || fail "no private mounts"
  mount -t tmpfs tmpfs /run && mount -t tmpfs tmpfs /srv || fail "cannot mount /run and /srv"
  mount -t tmpfs -o mode=755 tmpfs /opt && mkdir /opt/nodebell &&
    mount --bind "$staged/opt/nodebell" /opt/nodebell || fail "cannot mount the install at /opt/nodebell"
  add_bbs_user
  mount -t tmpfs tmpfs /sys/fs/cgroup && mount -t cgroup2 cgroup2 /sys/fs/cgroup ||
    fail "cannot mount the cgroup namespace's hierarchy"
  # What the system manager makes at boot, and a user manager expects: the
  # marker of a system run by systemd, and the inaccessible nodes that
  # sandboxing mounts over what it hides.
  # The manager's runtime directory, where its services' runtime directories
  # lie: not below /run/user, which the service's ProtectHome= hides, but
  # beside them as the system manager's are (/run/nodebell/NODE1).
  mkdir -p /run/systemd/system /run/systemd/inaccessible /run/manager || fail "no /run"
  (
    cd /run/systemd/inaccessible &&
      touch reg && mkdir dir && mkfifo fifo && mknod chr c 0 0 && mknod blk b 0 0 &&
      chmod 0 reg dir fifo chr blk
  ) || fail "cannot make /run/systemd/inaccessible"
  # Units enabled for every user of this machine stay out.
  [ -d /etc/systemd/user ] && mount -t tmpfs tmpfs /etc/systemd/user

  export XDG_RUNTIME_DIR=/run/manager XDG_CONFIG_HOME=$work/config HOME=$work/home
  mkdir -p "$XDG_CONFIG_HOME/systemd/user" "$HOME" || fail "no $work/config"
  cp "$prefix/lib/systemd/system/nodebell@.path" "$prefix/lib/systemd/system/nodebell@.service" \
    "$XDG_CONFIG_HOME/systemd/user/" || fail "no units under $prefix"

  "$journald" </dev/null >"$work/journald.log" 2>&1 &
  wait_for "the journal" test -S /run/systemd/journal/stdout
  SYSTEMD_LOG_TARGET=journal "$manager" --user </dev/null >"$work/manager.log" 2>&1 &
  wait_for "the manager" test -S /run/manager/systemd/private
  timeout 20 systemctl --user is-system-running --wait >/dev/null
}

# The user the BBS runs as, the service's user: the machine's own bbs, or
# one added to copies of /etc/passwd and /etc/group mounted over them here.
add_bbs_user() {
  getent passwd bbs >/dev/null && return 0
  local id=64500
  while getent passwd "$id" >/dev/null || getent group "$id" >/dev/null; do id=$((id + 1)); done
  cp /etc/passwd "$work/passwd" && cp /etc/group "$work/group" || fail "cannot copy /etc/passwd"
  echo "bbs:x:$id:$id:BBS:/srv/bbs:/usr/sbin/nologin" >>"$work/passwd"
  echo "bbs:x:$id:" >>"$work/group"
  chmod 644 "$work/passwd" "$work/group"
  mount --bind "$work/passwd" /etc/passwd && mount --bind "$work/group" /etc/group ||
    fail "cannot mount a passwd file with bbs"
  getent passwd bbs >/dev/null || fail "no user bbs after adding one"
}

# wait_for WHAT COMMAND...: until COMMAND succeeds, 10 s at most.
wait_for() {
  local what=$1 tries=0
  shift
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || fail "$what did not come up: $(tail -n 5 "$work"/*.log)"
    sleep 0.05
  done
}

# The example node laid out under /srv/bbs, as README.md has it: copied,
# then given to the BBS's user.
lay_out_example() {
  mkdir -p /srv/bbs && cp -r "$prefix/share/doc/nodebell/examples/." /srv/bbs/ ||
    fail "cannot copy the example"
  give_to_bbs
}
give_to_bbs() { chown -R bbs: /srv/bbs || fail "cannot chown /srv/bbs to bbs"; }

# drop NAME SECOND: a drop file for a caller, the example's with items 2 and
# 19 replaced (CR LF lines).
drop() {
  awk -v name="$1" -v second="$2" \
    'NR == 2 { $0 = name "\r" } NR == 19 { $0 = second "\r" } { print }' \
    "$prefix/share/doc/nodebell/examples/node1/tribbs.sys"
}
# Listed by his second name in the example's ringlist.txt; not listed.
listed() { drop "John Q Public" "Cool Caller"; }
unlisted() { drop "Mary Newcomer" "Mary"; }

systemctl_user() { systemctl --user --no-pager "$@"; }

# quiet UNIT: until the path unit waits and the service has been inactive
# with no job queued for a second, 20 s at most.
quiet() {
  local instance=$1 calm=0 tries=0 state
  while [ "$calm" -lt 10 ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || fail "the units never came to rest: $(unit_states "$instance")"
    sleep 0.1
    state=$(unit_states "$instance")
    if [ "$state" = "waiting inactive" ] || [ "$state" = "waiting failed" ]; then
      [ -z "$(systemctl_user list-jobs --no-legend)" ] && calm=$((calm + 1)) && continue
    fi
    calm=0
  done
  journalctl --sync 2>/dev/null
}
unit_states() {
  echo "$(systemctl_user show -P SubState "nodebell@$1.path")" \
    "$(systemctl_user show -P ActiveState "nodebell@$1.service")"
}

# What the runs wrote, as the journal holds it: the service's lines.
run_lines() { journalctl --no-pager -o cat -t nodebell; }
journal_shows() { grep -qF -- "$1" <<<"$(run_lines)"; }
# service_is STATE INSTANCE
service_is() { [ "$(systemctl_user show -P ActiveState "nodebell@$2.service")" = "$1" ]; }
# How many times the program ran: each run's final screen has one version line.
runs() { run_lines | grep -c 'Nodebell ver '; }
# bell DIR/FILE: the page-bell flag of a node file, "on" or "off".
bell() {
  case $(od -An -tx1 -j115 -N2 "/srv/bbs/$1" | tr -d ' \n') in
  0100) echo on ;;
  0000) echo off ;;
  *) echo "neither: $(od -An -tx1 -j115 -N2 "/srv/bbs/$1")" ;;
  esac
}
# unit_result INSTANCE: the service's result and exit status.
unit_result() {
  echo "$(systemctl_user show -P Result "nodebell@$1.service")" \
    "$(systemctl_user show -P ExecMainStatus "nodebell@$1.service")"
}

expect_runs() {
  local want=$1 got
  got=$(runs)
  [ "$got" -eq "$want" ] || fail "$got runs, not $want: $(run_lines)"
}
expect_bell() {
  local file=$1 want=$2 got
  got=$(bell "$file")
  [ "$got" = "$want" ] || fail "the bell of $file is $got, not $want: $(run_lines)"
}
expect_result() {
  local instance=$1 want=$2 got
  got=$(unit_result "$instance")
  [ "$got" = "$want" ] || fail "nodebell@$instance.service: $got, not $want: $(run_lines)"
}
# expect_last_run TEXT: the last run's screen shows TEXT.
expect_last_run() {
  local last
  last=$(run_lines | awk '/Nodebell ver / { screen = "" } { screen = screen $0 "\n" } END { printf "%s", screen }')
  grep -qF -- "$1" <<<"$last" || fail "the last run does not show \"$1\": $last"
}
# No run met a drop file cut short, or any other fatal error.
expect_no_failed_run() {
  grep -q 'in module NODEBELL' <<<"$(run_lines)" && fail "a run failed: $(run_lines)"
  return 0
}

found='John Q Public has been found in the ringlist.txt'
not_found='Mary Newcomer has NOT been found in the ringlist.txt'

# Starts the watch of the example node, with its drop file gone, so that a
# case begins with the BBS's first write.
watch_example() {
  lay_out_example
  rm /srv/bbs/node1/tribbs.sys
  systemctl_user enable --now nodebell@node1.path >/dev/null 2>&1 || fail "cannot start the path unit"
}

# ---- The cases ---------------------------------------------------------------

# The BBS writes the whole drop file at once; a second logon rewrites it.
# Then the sysop switches the bell by hand: that write of node.dat starts
# nothing.
case_written_in_one_go() {
  watch_example
  listed >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_runs 1
  expect_last_run "$found"
  expect_bell node1/node.dat on
  unlisted >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_runs 2
  expect_last_run "$not_found"
  expect_bell node1/node.dat off
  (cd /srv/bbs && "$prefix/bin/nodebell" node1.cfg On </dev/null >/dev/null 2>&1) ||
    fail "the run by hand failed"
  quiet node1
  expect_runs 2
  expect_bell node1/node.dat on
  expect_result node1 "success 0"
}

# Created empty, then written in parts and closed: one run, after the close,
# of the whole file; none of the half-written one.
case_created_empty_then_written() {
  watch_example
  local file=/srv/bbs/node1/tribbs.sys content
  content=$(listed)
  exec 3>"$file"
  sleep 0.1
  printf '%s' "${content:0:40}" >&3
  sleep 0.1
  printf '%s\n' "${content:40}" >&3
  exec 3>&-
  quiet node1
  expect_runs 1
  expect_last_run "$found"
  expect_no_failed_run
  expect_bell node1/node.dat on
  expect_result node1 "success 0"
}

# Rewritten in place, without truncating: the same file, other bytes.
case_rewritten_in_place() {
  watch_example
  unlisted >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_bell node1/node.dat off
  listed | dd of=/srv/bbs/node1/tribbs.sys conv=notrunc status=none
  quiet node1
  expect_runs 2
  expect_last_run "$found"
  expect_bell node1/node.dat on
  expect_result node1 "success 0"
}

# The BBS writes again while the service waits for the first write to
# settle: the one run reads the last.
case_written_again_while_settling() {
  watch_example
  listed >/srv/bbs/node1/tribbs.sys
  wait_for "the service" service_is activating node1
  unlisted >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_runs 1
  expect_last_run "$not_found"
  expect_bell node1/node.dat off
  expect_result node1 "success 0"
}

# The BBS writes again after the program has read the drop file, while the
# run is still going: the path unit does not watch then, and the program
# settles the file and runs again. The program of this install takes three
# seconds over its write of node.dat (strace delays the call), and the BBS
# writes in the middle of them.
case_written_again_while_running() {
  local cmake=$1 build=$2 root=$work/slow-root
  need strace
  DESTDIR=$root "$cmake" --install "$build" --prefix /opt/slow >/dev/null || fail "cmake --install failed"
  chmod -R a+rX "$root"
  mkdir /opt/slow && mount --bind "$root/opt/slow" /opt/slow || fail "cannot mount /opt/slow"
  mv /opt/slow/bin/nodebell /opt/slow/bin/nodebell.real
  printf '#!/bin/sh\nexec strace -qq -o /dev/null -e trace=pwrite64 -e inject=pwrite64:delay_exit=3000000 /opt/slow/bin/nodebell.real "$@"\n' \
    >/opt/slow/bin/nodebell
  chmod 755 /opt/slow/bin/nodebell
  cp /opt/slow/lib/systemd/system/nodebell@.service "$XDG_CONFIG_HOME/systemd/user/"
  # strace's own system calls.
  mkdir -p "$XDG_CONFIG_HOME/systemd/user/nodebell@.service.d"
  printf '[Service]\nSystemCallFilter=\n' >"$XDG_CONFIG_HOME/systemd/user/nodebell@.service.d/strace.conf"
  systemctl_user daemon-reload
  watch_example
  listed >/srv/bbs/node1/tribbs.sys
  # Half a second of settling, the service's start, then the write of
  # node.dat: the program is in it from about 0.6 s to 3.6 s.
  sleep 2
  service_is activating node1 || fail "the service is not running 2 s after the write"
  unlisted >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_runs 2
  expect_last_run "$not_found"
  expect_bell node1/node.dat off
  expect_result node1 "success 0"
}

# Deleted at logoff: no run, nothing failed, the node file as it was.
case_deleted_at_logoff() {
  watch_example
  listed >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_bell node1/node.dat on
  local before
  before=$(od -An -tx1 /srv/bbs/node1/node.dat)
  rm /srv/bbs/node1/tribbs.sys
  quiet node1
  expect_runs 1
  [ "$(od -An -tx1 /srv/bbs/node1/node.dat)" = "$before" ] || fail "the node file changed"
  grep -qF 'tribbs.sys: missing or empty: no caller, nothing to do' <<<"$(run_lines)" ||
    fail "the journal does not say why nothing ran: $(run_lines)"
  expect_result node1 "success 0"
  [ "$(systemctl_user show -P Result nodebell@node1.path)" = success ] || fail "the path unit failed"
}

# A door opens the drop file for writing and closes it unchanged: no run,
# so that a bell the sysop switched by hand meanwhile stays. The file
# touched: one run of the whole, unchanged file, as for a write of the same
# bytes.
case_opened_by_a_door_and_touched() {
  watch_example
  listed >/srv/bbs/node1/tribbs.sys
  quiet node1
  (cd /srv/bbs && "$prefix/bin/nodebell" node1.cfg Off </dev/null >/dev/null 2>&1) ||
    fail "the run by hand failed"
  exec 3>>/srv/bbs/node1/tribbs.sys
  exec 3>&-
  quiet node1
  expect_runs 1
  expect_bell node1/node.dat off
  journal_shows 'tribbs.sys: not written since the last run, nothing to do' ||
    fail "the journal does not say why nothing ran: $(run_lines)"
  touch /srv/bbs/node1/tribbs.sys
  quiet node1
  expect_runs 2
  expect_last_run "$found"
  expect_bell node1/node.dat on
  expect_no_failed_run
  expect_result node1 "success 0"
}

# A tree made by a DOS BBS: upper-case names, the node directory NODE1\ on
# line 3. The instance is the directory's name as it is on disk; the run
# finds NODE1.CFG, RINGLIST.TXT, TRIBBS.SYS and NODE.DAT and writes NODE.DAT.
# A configuration that names another node's directory is refused the write
# (75): the service may write its own node's directory and nothing else.
case_dos_made_tree() {
  local node
  mkdir -p /srv/bbs || fail "no /srv/bbs"
  for node in 1 2; do
    mkdir /srv/bbs/NODE$node
    head -c 256 /dev/zero >/srv/bbs/NODE$node/NODE.DAT
    printf 'Nodebell configuration\r\nfor node %s\r\nNODE%s\\\r\nNO\r\n' $node $node \
      >/srv/bbs/NODE$node.CFG
  done
  cp "$prefix/share/doc/nodebell/examples/ringlist.txt" /srv/bbs/RINGLIST.TXT
  give_to_bbs
  systemctl_user enable --now nodebell@NODE1.path >/dev/null 2>&1 || fail "cannot start the path unit"
  grep -qF /srv/bbs/NODE1/TRIBBS.SYS <<<"$(systemctl_user show -P Paths nodebell@NODE1.path)" ||
    fail "the path unit watches: $(systemctl_user show -P Paths nodebell@NODE1.path)"
  listed >/srv/bbs/NODE1/TRIBBS.SYS
  quiet NODE1
  expect_runs 1
  expect_last_run "$found"
  expect_bell NODE1/NODE.DAT on
  expect_result NODE1 "success 0"
  [ "$(ls /srv/bbs/NODE1)" = "$(printf 'NODE.DAT\nTRIBBS.SYS')" ] ||
    fail "the node directory holds: $(ls /srv/bbs/NODE1)"

  cp /srv/bbs/NODE2.CFG /srv/bbs/NODE1.CFG
  listed >/srv/bbs/NODE2/TRIBBS.SYS
  unlisted >/srv/bbs/NODE1/TRIBBS.SYS
  quiet NODE1
  expect_runs 2
  expect_result NODE1 "exit-code 75"
  expect_bell NODE2/NODE.DAT off
  expect_bell NODE1/NODE.DAT on
}

# A run that fails says in the journal's last line what failed, by the file
# as found on disk, and the dry run that explains it: here line 3 of the
# configuration lacks its backslash, so the drop file is looked for as
# NODE1tribbs.sys beside NODE1.CFG. The unit fails with the error number.
case_failure_in_the_journal() {
  mkdir -p /srv/bbs/NODE1 || fail "no /srv/bbs/NODE1"
  head -c 256 /dev/zero >/srv/bbs/NODE1/NODE.DAT
  printf 'Nodebell configuration\r\nfor node 1\r\nNODE1\r\nNO\r\n' >/srv/bbs/NODE1.CFG
  cp "$prefix/share/doc/nodebell/examples/ringlist.txt" /srv/bbs/RINGLIST.TXT
  give_to_bbs
  systemctl_user enable --now nodebell@NODE1.path >/dev/null 2>&1 || fail "cannot start the path unit"
  listed >/srv/bbs/NODE1/TRIBBS.SYS
  quiet NODE1
  expect_runs 1
  expect_result NODE1 "exit-code 53"
  expect_bell NODE1/NODE.DAT off
  local last
  last=$(run_lines | tail -n 1)
  [ "$last" = "nodebell: NODE1tribbs.sys: File not found (error 53); run 'nodebell --check NODE1.cfg' for more" ] ||
    fail "the journal ends with \"$last\": $(run_lines)"
}

# A drop file moved into place over the old one (written beside it first,
# then renamed): one run of the new file. With both spellings watched,
# systemd may miss the move (the other spelling's watch of the directory
# sees it first, and systemd then sets up every watch anew, the one of the
# replaced file with its event lost); watching the spelling the BBS writes,
# as README.md says for such a BBS, it sees it.
case_moved_over_the_old_file() {
  mkdir -p "$XDG_CONFIG_HOME/systemd/user/nodebell@.path.d"
  printf '[Path]\nPathChanged=\nPathChanged=/srv/bbs/%%i/tribbs.sys\n' \
    >"$XDG_CONFIG_HOME/systemd/user/nodebell@.path.d/spelling.conf"
  systemctl_user daemon-reload
  watch_example
  listed >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_bell node1/node.dat on
  unlisted >/srv/bbs/node1/tribbs.new
  mv /srv/bbs/node1/tribbs.new /srv/bbs/node1/tribbs.sys
  quiet node1
  expect_runs 2
  expect_last_run "$not_found"
  expect_bell node1/node.dat off
  expect_result node1 "success 0"
}

# A busy evening: logons, doors and logoffs 0.3 s apart, then 1.2 s apart,
# far more than systemd's default start limit of five in ten seconds. The
# watch stays, and the bell follows the last caller, who is listed.
case_burst_of_events() {
  watch_example
  local drop=/srv/bbs/node1/tribbs.sys pause
  for pause in 0.3 1.2; do
    for _ in 1 2 3; do
      listed >"$drop"
      sleep "$pause"
      exec 3>>"$drop"
      exec 3>&-
      sleep "$pause"
      rm "$drop"
      sleep "$pause"
      unlisted >"$drop"
      sleep "$pause"
    done
  done
  listed >"$drop"
  quiet node1
  expect_last_run "$found"
  expect_bell node1/node.dat on
  expect_no_failed_run
  [ "$(systemctl_user show -P ActiveState nodebell@node1.path)" = active ] ||
    fail "the path unit is $(systemctl_user show -P ActiveState nodebell@node1.path): $(systemctl_user show -P Result nodebell@node1.path)"
  [ "$(systemctl_user show -P Result nodebell@node1.path)" = success ] || fail "the path unit failed"
  expect_result node1 "success 0"
  # The last caller is still answered.
  unlisted >"$drop"
  quiet node1
  expect_bell node1/node.dat off
}

# A drop file rewritten every 0.3 s never settles: the wait ends after its
# bound of ten seconds, unread, and the journal says so. Once the writes
# stop, the last one is read.
case_never_settling() {
  watch_example
  local drop=/srv/bbs/node1/tribbs.sys
  for _ in $(seq 40); do
    unlisted >"$drop"
    sleep 0.3
  done
  listed >"$drop"
  quiet node1
  journal_shows "tribbs.sys: still changing after 10 s: not read, nothing to do until it is written again" ||
    fail "the journal does not say that the file never settled: $(run_lines)"
  expect_last_run "$found"
  expect_bell node1/node.dat on
  expect_no_failed_run
  expect_result node1 "success 0"
}

# The service runs with the rights of bbs and no more: a node.dat it has to
# make belongs to bbs; one that bbs may not write it may not write either,
# and the dry run as README.md runs it (as bbs, in /srv/bbs) foresees that.
case_runs_as_the_bbs_user() {
  watch_example
  rm /srv/bbs/node1/node.dat
  listed >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_bell node1/node.dat on
  [ "$(stat -c '%U %a' /srv/bbs/node1/node.dat)" = "bbs 640" ] ||
    fail "the service made node.dat as $(stat -c '%U %a' /srv/bbs/node1/node.dat)"
  chown root: /srv/bbs/node1/node.dat
  local check
  check=$(cd /srv/bbs && runuser -u bbs -- "$prefix/bin/nodebell" --check node1.cfg 2>&1)
  grep -qx 'result: error 75 (Path/File access error) node1/node.dat' <<<"$check" ||
    fail "the check as bbs does not foresee the refusal: $check"
  unlisted >/srv/bbs/node1/tribbs.sys
  quiet node1
  expect_result node1 "exit-code 75"
  expect_bell node1/node.dat on
}

if [ "${1:-}" = --inside ]; then
  shift
  staged=$1 work=$2 name=$3 prefix=/opt/nodebell
  shift 3
  start_manager "$work" "$staged"
  declare -F "case_$name" >/dev/null || fail "no case $name"
  "case_$name" "$@"
  echo "$name: passed"
  exit 0
fi

[ $# -ge 3 ] || fail "usage: $0 STAGED WORK CASE [CMAKE BUILD]"
outside "$@"
