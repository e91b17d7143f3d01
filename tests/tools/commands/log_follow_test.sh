#!/bin/sh
# log_follow_test.sh - "zninfo log follow" as tail -f: it prints the end of
# the log, then each line as it is appended, as the file's bytes, and starts
# over when the file is emptied (as a new process does above 1 MiB) - also
# when it has grown past the old end by the next look - or replaced, until
# it is stopped.
#
#   log_follow_test.sh native ZNINFO WORK_DIR
#   log_follow_test.sh wine ZNINFO.EXE WORK_DIR WINE_RUN WINEPREFIX
#
# WORK_DIR is a parent: the test makes a folder of its own in it. It removes
# only what it made: that folder and, under Wine, the prefix's maker folder,
# which must not exist when it starts.
set -u
mode=$1 zninfo=$2 parent=$3
run_dir="" maker="" follower=""
fail() { echo "FAIL: $*"; [ -n "$run_dir" ] && [ -f "$run_dir/out" ] && { echo "--- output"; cat "$run_dir/out"; }
         [ -n "$run_dir" ] && [ -f "$run_dir/err" ] && { echo "--- errors"; cat "$run_dir/err"; }; exit 1; }
cleanup() {
  [ -n "$follower" ] && kill "$follower" 2>/dev/null
  [ -n "$maker" ] && rm -rf "$maker"
  [ -n "$run_dir" ] && rm -rf "$run_dir"
}
trap cleanup EXIT

[ -n "$parent" ] || fail "no work folder given"
mkdir -p "$parent" || fail "cannot make $parent"
run_dir=$(mktemp -d "$parent/run.XXXXXX") || fail "cannot make a folder in $parent"
work=$run_dir
if [ "$mode" = native ]; then
  export XDG_CONFIG_HOME="$work/home"
  mkdir -p "$XDG_CONFIG_HOME" || fail "cannot make $XDG_CONFIG_HOME"
  appdata=$XDG_CONFIG_HOME
  follow() { exec "$zninfo" log follow; }
else
  wine_run=$4
  # wine-run uses ZN_WINEPREFIX when it is set, so the test looks there too.
  prefix=${ZN_WINEPREFIX:-$5}
  "$wine_run" cmd /c exit >/dev/null 2>&1
  set -- "$prefix"/drive_c/users/*/AppData/Roaming
  { [ "$#" -eq 1 ] && [ -d "$1" ]; } || fail "no single app-data folder in $prefix: $*"
  appdata=$1
  follow() { exec "$wine_run" "$zninfo" log follow; }
fi
# The build tree's own prefix (or this run's own folder), whose maker folder only the tests that hold
# the app-data lock make: one that is there already was left by a run that
# was stopped before it could remove it (its traps do not run when it is
# killed), so it goes, as package.consumer's does.
if [ -e "$appdata/Tessarin2" ] || [ -L "$appdata/Tessarin2" ]; then
  echo "removing $appdata/Tessarin2, left by a stopped run" >&2
  rm -rf "$appdata/Tessarin2"
fi
mkdir -p "$appdata/Tessarin2/gpu_bug" || fail "cannot make $appdata/Tessarin2/gpu_bug"
maker="$appdata/Tessarin2"
log="$maker/gpu_bug/gpu-follow.txt"
printf 'old  one\r\n' >"$log"

# exec, so that $! is zninfo itself (wine-run execs Wine) and the kill below
# stops it rather than a subshell that would leave it running.
(
  export zn_index=follow
  follow
) >"$work/out" 2>"$work/err" &
follower=$!

# Waits until the output holds TEXT (a fixed string), for up to 30 seconds.
await() {
  for _ in $(seq 300); do
    grep -qF -- "$1" "$work/out" && return 0
    kill -0 "$follower" 2>/dev/null || fail "zninfo log follow ended before '$1'"
    sleep 0.1
  done
  fail "no '$1' within 30 seconds"
}
await "old  one"
printf 'tag  two\r\nlf  only\ntag  hal' >>"$log"
await "tag  two"
printf 'f and more\r\n' >>"$log"
await "tag  half and more"
printf 'tag  three\r\n' >"$log"  # emptied and written anew
await "tag  three"
# Replaced by a new file that is longer than what was read of the old one.
printf 'new  one\r\nnew  two\r\nnew  three\r\nnew  four\r\n' >"$log.new"
mv -f "$log.new" "$log"
await "new  four"
# Emptied and written anew past the old end in one go, before the next look.
printf 'again  one\r\nagain  two\r\nagain  three\r\nagain  four\r\nagain  five\r\n' >"$log"
await "again  five"
kill "$follower"
wait "$follower" 2>/dev/null
follower=""

# The file's bytes, CR LF and LF as they are.
printf 'old  one\r\ntag  two\r\nlf  only\ntag  half and more\r\ntag  three\r\nnew  one\r\nnew  two\r\nnew  three\r\nnew  four\r\nagain  one\r\nagain  two\r\nagain  three\r\nagain  four\r\nagain  five\r\n' >"$work/expected"
cmp -s "$work/expected" "$work/out" || fail "the output is not the lines' bytes, each once, in order"
grep -q "emptied" "$work/err" || fail "the emptied file is not reported"
grep -q "replaced" "$work/err" || fail "the replaced file is not reported"
[ "$(grep -c "emptied" "$work/err")" -eq 2 ] || fail "the file emptied and grown is not reported"
echo "zninfo log follow printed each line's bytes once, in order, and followed the emptied and the replaced file"
