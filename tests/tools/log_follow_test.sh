#!/bin/sh
# log_follow_test.sh - "zninfo log follow" as tail -f: it prints the end of
# the log, then each line as it is appended, and starts over when the file
# is emptied (as a new process does above 1 MiB), until it is stopped.
#
#   log_follow_test.sh native ZNINFO WORK_DIR
#   log_follow_test.sh wine ZNINFO.EXE WORK_DIR WINE_RUN WINEPREFIX
set -u
mode=$1 zninfo=$2 work=$3
fail() { echo "FAIL: $*"; [ -f "$work/out" ] && { echo "--- output"; cat "$work/out"; }
         [ -f "$work/err" ] && { echo "--- errors"; cat "$work/err"; }; exit 1; }

rm -rf "$work"
mkdir -p "$work"
if [ "$mode" = native ]; then
  export XDG_CONFIG_HOME="$work/home"
  maker="$work/home/Tessarin2"
  follow() { exec "$zninfo" log follow; }
else
  wine_run=$4 prefix=$5
  "$wine_run" cmd /c exit >/dev/null 2>&1
  appdata=$(ls -d "$prefix"/drive_c/users/*/AppData/Roaming | head -n1)
  maker="$appdata/Tessarin2"
  follow() { exec "$wine_run" "$zninfo" log follow; }
fi
rm -rf "$maker"
mkdir -p "$maker/gpu_bug"
log="$maker/gpu_bug/gpu-follow.txt"
printf 'old  one\r\n' >"$log"

follower=""
trap '[ -n "$follower" ] && kill "$follower" 2>/dev/null; rm -rf "$maker"' EXIT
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
printf 'tag  two\r\ntag  hal' >>"$log"
await "tag  two"
printf 'f and more\r\n' >>"$log"
await "tag  half and more"
printf 'tag  three\r\n' >"$log"  # emptied and written anew
await "tag  three"
kill "$follower"
wait "$follower" 2>/dev/null
follower=""

expected=$(printf 'old  one\ntag  two\ntag  half and more\ntag  three')
[ "$(tr -d '\r' <"$work/out")" = "$expected" ] || fail "the lines are not each printed once, in order"
grep -q "emptied" "$work/err" || fail "the emptied file is not reported"
echo "zninfo log follow printed each line once, in order, and followed the emptied file"
