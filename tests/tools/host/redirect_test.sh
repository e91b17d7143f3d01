#!/bin/sh
# redirect_test.sh - zninfo's output written to files, with the library asked
# for a console, a forced version and fence sync.
#
#   redirect_test.sh native ZNINFO
#   redirect_test.sh wine ZNINFO.EXE WINE_RUN WINEPREFIX TOOLS_TESTS.EXE
#
# Each command's --json output must parse as JSON and hold the library's
# notices; the text report must be whole. Under Wine the library's console
# can be read back only on a display, so the runs there have a virtual X
# display and a desktop of their own (and the notice tests of zn_tools_tests
# run again there); one run as the prefix's desktop has it checks that the
# report is whole, and says so when it misses the notices, and one on a
# terminal that the report reaches it.
set -u
mode=$1 zninfo=$2
fail() { echo "FAIL: $*"; exit 1; }
xvfb=""
work=$(mktemp -d) || fail "cannot make a temporary folder"
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
settings='gpu.version = 2
gpu.console
gpu.disable_fence_sync
gpu.info'

if [ "$mode" = native ]; then
  export XDG_CONFIG_HOME="$work/home"
  mkdir -p "$XDG_CONFIG_HOME/Tessarin2"
  printf '%s\n' "$settings" >"$XDG_CONFIG_HOME/Tessarin2/debug.txt"
  run() { "$zninfo" "$@"; }
else
  wine_run=$3 tools_tests=$5
  # wine-run uses ZN_WINEPREFIX when it is set, so the test looks there too.
  prefix=${ZN_WINEPREFIX:-$4}
  "$wine_run" cmd /c exit
  set -- "$prefix"/drive_c/users/*/AppData/Roaming
  { [ "$#" -eq 1 ] && [ -d "$1" ]; } || fail "no single app-data folder in $prefix: $*"
  appdata=$1
  # The build tree's own prefix, whose maker folder only the tests that hold
  # the app-data lock make: one that is there already was left by a run that
  # was stopped before it could remove it (its traps do not run when it is
  # killed), so it goes, as package.consumer's does.
  if [ -e "$appdata/Tessarin2" ] || [ -L "$appdata/Tessarin2" ]; then
    echo "removing $appdata/Tessarin2, left by a stopped run" >&2
    rm -rf "$appdata/Tessarin2"
  fi
  mkdir "$appdata/Tessarin2" || fail "cannot make $appdata/Tessarin2"
  trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work" "$appdata/Tessarin2"' EXIT
  printf '%s\r\n' "$settings" >"$appdata/Tessarin2/debug.txt"
  windows_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
  desktop="zninfo-redirect-$$,64x64"
  run() { "$wine_run" explorer "/desktop=$desktop" "$(windows_path "$zninfo")" "$@"; }

  # A console that Wine cannot show takes nothing; the report is whole and
  # says what is missing.
  env -u DISPLAY "$wine_run" "$zninfo" --json >"$work/any.json" || fail "zninfo exited $?"
  python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))
assert r["config"]["console"] is True, r
assert r["notices"] or "console" in r["noticesMissed"], r' "$work/any.json" ||
    fail "without a display: $(cat "$work/any.json")"

  # On a terminal Wine gives zninfo a console of its own, which the library's
  # FreeConsole would end: the report must still reach the terminal.
  script -qec "'$wine_run' '$zninfo' gpu Intel r 4.5" /dev/null >"$work/terminal.txt" 2>&1 ||
    fail "zninfo on a terminal exited $?"
  grep -q "OpenGL version     4.5" "$work/terminal.txt" ||
    fail "nothing on the terminal: $(cat -v "$work/terminal.txt")"

  # Where the C runtime writes nothing into the library's console
  # (ZN_CONSOLE_NOTICES_LOST says why), the notices cannot be shown even on
  # a display: every report must then say that they are missing.
  [ -z "${ZN_CONSOLE_NOTICES_LOST:-}" ] ||
    echo "the library's console on a display: $ZN_CONSOLE_NOTICES_LOST: the loss must be said"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
fi

lost=${ZN_CONSOLE_NOTICES_LOST:-}
for command in "" check "gpu Intel r 4.5" report; do
  # shellcheck disable=SC2086
  # (The report's exit status is its problems'.)
  run --json $command >"$work/report.json" || [ "$command" = report ] ||
    fail "zninfo --json $command exited $?"
  python3 -c 'import json, sys
r = json.load(open(sys.argv[1]))
if sys.argv[2]:
  assert "console" in r["noticesMissed"], r
else:
  assert r["notices"][:2] == ["force gpu verison=2!", "disable_fence_sync!"], r["notices"]
  assert "noticesMissed" not in r, r["noticesMissed"]' "$work/report.json" "$lost" ||
    fail "zninfo --json $command: $(cat "$work/report.json")"
done

run >"$work/report.txt" || fail "zninfo exited $?"
if [ -n "$lost" ]; then shown="Note: the library printed into a console"
else shown="force gpu verison=2!"; fi
for part in "zninfo 1." "Configuration held by the library" "System" "counter" "$shown"; do
  grep -q "$part" "$work/report.txt" || fail "no \"$part\" in: $(cat "$work/report.txt")"
done
[ -n "$lost" ] || grep -q "Printed by the library" "$work/report.txt" ||
  fail "no notices in: $(cat "$work/report.txt")"
# The report's text and its page say the same.
if [ "$mode" = wine ]; then page_name=$(windows_path "$work/report.html"); else page_name=$work/report.html; fi
run report --html "$page_name" >"$work/report-text.txt" || true
if [ -n "$lost" ]; then in_report="missing: the library printed into a console"
else in_report="force gpu verison=2!"; fi
grep -q "$in_report" "$work/report-text.txt" ||
  fail "no \"$in_report\" in the report: $(cat "$work/report-text.txt")"
grep -q "$in_report" "$work/report.html" || fail "no \"$in_report\" in the page"
head -n1 "$work/report.txt" | grep -q '^zninfo ' || fail "the report does not come first"

if [ "$mode" = wine ]; then
  ZN_TEST_CONSOLE_READABLE=1 "$wine_run" explorer "/desktop=$desktop" \
    "$(windows_path "$tools_tests")" --gtest_filter='*Notices*' >"$work/tests.txt" 2>&1
  grep -q '\[  PASSED  \] 5 tests' "$work/tests.txt" ||
    fail "the notice tests on a display: $(cat "$work/tests.txt")"
fi
echo "zninfo's output written to files is whole"
