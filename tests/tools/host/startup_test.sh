#!/bin/sh
# startup_test.sh - zninfo as a user meets it when it cannot start as it
# should: copied somewhere without its library, run in a process that has
# too few files left to set the library's prints aside or to load it, a
# redacted report read as text, and an output that cannot be written.
#
#   startup_test.sh ZNINFO sanitizers=SANITIZERS
#
# Each case must say why, in the form asked for, crash nothing and write
# nothing into the maker folder. Under UBSan the runs with too few files are
# left out: its check of a C++ object's type takes a pipe of its own, which
# such a process cannot have, and it then reports objects as broken.
set -u
zninfo=$1 sanitizers=${2#sanitizers=}
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d) || fail "cannot make a temporary folder"
trap 'rm -rf "$work"' EXIT
# Files of the test's own shell that zninfo would inherit.
for fd in 3 4 5 6 7 8 9; do eval "exec $fd>&-"; done

export HOME="$work/ingrid"
unset XDG_CONFIG_HOME zn_index LD_LIBRARY_PATH
maker=$HOME/.config/Tessarin2
mkdir -p "$maker"
printf 'gpu.version = 2\n' >"$maker/debug.txt"
# Nothing but the settings file in the maker folder, as it was.
untouched() {
  [ "$(ls -A "$maker")" = debug.txt ] || fail "$1 wrote into the maker folder: $(ls -A "$maker")"
  [ "$(cat "$maker/debug.txt")" = "gpu.version = 2" ] || fail "$1 changed the settings file"
}

# --- Without its library -----------------------------------------------------
# Copied away from the build tree, zninfo finds no library beside it, none in
# a lib/ beside its folder and none where the loader looks: each command that
# asks the library says so with the loader's reason, on standard error (or
# as the JSON asked for), and exits 2; "check" needs no library.
mkdir "$work/alone"
cp "$zninfo" "$work/alone/zninfo" || fail "cannot copy $zninfo"
not_found="the library cannot be loaded: libznutils.so.1: cannot open shared object file: No such file or directory"
for command in "" gpu; do
  # shellcheck disable=SC2086
  "$work/alone/zninfo" $command >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  [ "$status" -eq 2 ] || fail "zninfo $command without its library exited $status"
  [ ! -s "$work/out.txt" ] || fail "zninfo $command printed: $(cat "$work/out.txt")"
  said="zninfo${command:+ $command}: $not_found"
  [ "$(cat "$work/err.txt")" = "$said" ] || fail "zninfo $command said: $(cat "$work/err.txt")"
done
"$work/alone/zninfo" --json status >"$work/out.json"
status=$?
[ "$status" -eq 2 ] || fail "zninfo --json status without its library exited $status"
python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))
assert r["error"] == sys.argv[2], r
assert r["library"] is None and r["notices"] == [], r' "$work/out.json" "$not_found" ||
  fail "zninfo --json status without its library: $(cat "$work/out.json")"
"$work/alone/zninfo" check >"$work/out.txt" 2>"$work/err.txt" ||
  fail "zninfo check without its library exited $?: $(cat "$work/err.txt")"
grep -q "debug.txt" "$work/out.txt" || fail "zninfo check without its library: $(cat "$work/out.txt")"
untouched "zninfo without its library"

# --- Too few files -----------------------------------------------------------
# With one file left (standard input, output and error open), the capture's
# temporary file takes it and no copy of standard output can be had: the
# library's prints go to standard output as they are, in plain sight, and the
# report says so. With two left, the capture is set up and the library finds
# no file for itself: it cannot be loaded, and the system's reason is given.
case ",$sanitizers," in
*,undefined,*) echo "the runs with too few files are left out under UBSan" ;;
*)
  # ulimit -n is not POSIX, but dash and bash have it.
  # shellcheck disable=SC3045
  (ulimit -n 4 && exec "$zninfo") >"$work/out.txt" 2>"$work/err.txt" ||
    fail "zninfo with one file left exited $?: $(cat "$work/err.txt")"
  note="Note: what the library prints goes to standard output as it is: a copy of standard output cannot be had (Too many open files)"
  [ "$(tail -n 1 "$work/out.txt")" = "$note" ] || fail "with one file left: $(cat "$work/out.txt")"
  grep -q "Configuration held by the library" "$work/out.txt" ||
    fail "with one file left the report is not whole: $(cat "$work/out.txt")"
  grep -q "^force gpu verison=2!" "$work/out.txt" ||
    fail "with one file left the library's notice is not where the note says: $(cat "$work/out.txt")"
  untouched "zninfo with one file left"

  # shellcheck disable=SC3045
  (ulimit -n 5 && exec "$zninfo") >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  [ "$status" -eq 2 ] || fail "zninfo with two files left exited $status"
  grep -q "^zninfo: the library cannot be loaded: .*libznutils.so.1: cannot open shared object file: Too many open files" \
    "$work/err.txt" || fail "with two files left: $(cat "$work/err.txt")"
  untouched "zninfo with two files left"
  ;;
esac

# --- A home too long for the library's paths ----------------------------------
# The library refuses a maker folder that does not fit its paths rather than
# cut it: it reads no settings file, and zninfo names none.
long=$work/$(printf '%01100d' 0)
HOME=$long "$zninfo" --json >"$work/out.json" 2>"$work/err.txt" ||
  fail "zninfo with a long home exited $?: $(cat "$work/err.txt")"
python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))
assert r["makerFolder"] == {"path": "", "exists": False}, r["makerFolder"]
assert r["settingsFile"]["path"] == "" and r["settingsFile"]["state"] == "absent", r["settingsFile"]
assert r["config"]["gpuVersion"] == 0, r["config"]
assert r["log"]["folder"]["path"] == "" and r["log"]["file"]["path"] == "", r["log"]' "$work/out.json" ||
  fail "zninfo with a long home: $(cat "$work/out.json")"

# --- A redacted report as text -----------------------------------------------
# The profile folder that the paths are made of reads <profile>, in the text
# as in the JSON.
"$zninfo" report >"$work/plain.txt" 2>&1 || true
grep -q "$HOME/.config/Tessarin2" "$work/plain.txt" ||
  fail "the report does not name the maker folder: $(cat "$work/plain.txt")"
"$zninfo" report --redact >"$work/redacted.txt" 2>&1 || true
grep -q "<profile>/.config/Tessarin2" "$work/redacted.txt" ||
  fail "the redacted report does not name the maker folder: $(cat "$work/redacted.txt")"
! grep -q "$HOME" "$work/redacted.txt" || fail "the redacted report names the profile folder"
untouched "zninfo report"

# --- An output that cannot be written ------------------------------------------
# A full disk behind standard output: the answer is lost, and zninfo says so
# on standard error and fails, whichever way it writes (its own streams, the
# help's std::cout), rather than end as if it had been read. "log follow"
# stops there instead of following into nothing.
for command in "" "--json report" "--help" "log"; do
  # shellcheck disable=SC2086
  "$zninfo" $command >/dev/full 2>"$work/err.txt"
  status=$?
  [ "$status" -eq 2 ] || fail "zninfo $command into a full disk exited $status"
  grep -q "^zninfo: the output cannot be written: No space left on device$" "$work/err.txt" ||
    fail "zninfo $command into a full disk said: $(cat "$work/err.txt")"
done
mkdir "$maker/gpu_bug" && printf 'a line\n' >"$maker/gpu_bug/gpu-.txt"
timeout 20 "$zninfo" log follow >/dev/full 2>"$work/err.txt"
status=$?
[ "$status" -eq 2 ] || fail "zninfo log follow into a full disk exited $status"
grep -q "^zninfo: the output cannot be written: No space left on device$" "$work/err.txt" ||
  fail "zninfo log follow into a full disk said: $(cat "$work/err.txt")"
echo "zninfo says why when it cannot start as it should"
