#!/bin/sh
# report_page_test.sh - the report's page as a browser shows it: headless
# Chromium loads the page and the test reads the rendered DOM for every
# section, the links to them, the warnings, and text that must stay text.
#
#   report_page_test.sh sample WORK_DIR PROGRAM
#       "PROGRAM PAGE" writes the sample report's page
#   report_page_test.sh native WORK_DIR ZNINFO
#   report_page_test.sh wine WORK_DIR ZNINFO.EXE WINE_RUN WINEPREFIX
#       "zninfo report --html PAGE", with a settings file that holds a
#       mistyped key
#
# WORK_DIR is a parent: the test makes a folder of its own in it, and keeps
# it (with the page) only when a check fails. Under Wine the prefix's maker
# folder must not exist when the test starts; the test makes it and removes
# it again. Nothing else is removed.
#
# Exits 77 (skipped) when Chromium is not installed.
set -eu
mode=$1
parent=$2
program=$3
maker=""
trap '[ -n "$maker" ] && rm -rf "$maker"' EXIT

browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium is not installed: skipped"; exit 77; }

[ -n "$parent" ] || { echo "no work folder given" >&2; exit 2; }
mkdir -p "$parent"
work=$(mktemp -d "$parent/run.XXXXXX")
page="$work/report.html"
settings='# support case 4711\r\ngpu.trace_al\r\ngpu.info\r\n'
# What an earlier process of the application logged.
earlier_log='unknown  window raw opengl version 4.6\r\nrender  frame <1> & "done"\r\n'
case "$mode" in
  sample)
    "$program" "$page"
    ;;
  native)
    export XDG_CONFIG_HOME="$work/home"
    mkdir -p "$work/home/Tessarin2"
    printf "$settings" >"$work/home/Tessarin2/debug.txt"
    mkdir -p "$work/home/Tessarin2/gpu_bug"
    printf "$earlier_log" >"$work/home/Tessarin2/gpu_bug/gpu-page.txt"
    env -u DISPLAY zn_index=page "$program" report --html "$page" >"$work/zninfo.out" 2>&1 || true
    ;;
  wine)
    wine_run=$4
    # wine-run uses ZN_WINEPREFIX when it is set, so the test looks there too.
    prefix=${ZN_WINEPREFIX:-$5}
    "$wine_run" cmd /c exit >/dev/null 2>&1
    set -- "$prefix"/drive_c/users/*/AppData/Roaming
    { [ "$#" -eq 1 ] && [ -d "$1" ]; } ||
      { echo "no single app-data folder in $prefix: $*" >&2; exit 1; }
    appdata=$1
    # The build tree's own prefix, whose maker folder only the tests that hold
    # the app-data lock make: one that is there already was left by a run that
    # was stopped before it could remove it (its traps do not run when it is
    # killed), so it goes, as package.consumer's does.
    if [ -e "$appdata/Tessarin2" ] || [ -L "$appdata/Tessarin2" ]; then
      echo "removing $appdata/Tessarin2, left by a stopped run" >&2
      rm -rf "$appdata/Tessarin2"
    fi
    mkdir "$appdata/Tessarin2"
    maker="$appdata/Tessarin2"
    printf "$settings" >"$maker/debug.txt"
    mkdir -p "$maker/gpu_bug"
    printf "$earlier_log" >"$maker/gpu_bug/gpu-page.txt"
    # No display: the GPU section says why there is no context.
    env -u DISPLAY zn_index=page "$wine_run" "$program" report --html "$page" \
      >"$work/zninfo.out" 2>&1 || true
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
[ -s "$page" ] || { cat "$work/zninfo.out" 2>/dev/null; echo "no page written" >&2; exit 1; }

# A fresh profile, nothing that reaches the network; the sandbox needs a
# user other than root.
sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
mkdir -p "$work/profile"
# shellcheck disable=SC2086
timeout 90 "$browser" --headless --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" $sandbox --dump-dom "file://$page" \
  >"$work/dom.html" 2>"$work/chromium.log" || { cat "$work/chromium.log" >&2; exit 1; }

failures=0
expect() {  # expect DESCRIPTION PATTERN: the DOM holds PATTERN (a fixed string)
  if ! grep -qF -- "$2" "$work/dom.html"; then
    echo "FAIL: $1 (no '$2' in the rendered page)"
    failures=$((failures + 1))
  fi
}
refuse() {  # refuse DESCRIPTION PATTERN: the DOM must not hold PATTERN
  if grep -qF -- "$2" "$work/dom.html"; then
    echo "FAIL: $1 ('$2' in the rendered page)"
    failures=$((failures + 1))
  fi
}

for section in headline status check gpu system logFiles logTail notices; do
  expect "section $section" "<section id=\"$section\""
  expect "link to $section" "href=\"#$section\""
done
expect "a marked warning" '<span class="badge">warning</span>'
expect "the log tail's block" '<div class="log">'
refuse "a script element" "<script"

case "$mode" in
  sample)
    expect "the held log file, in the headline" "held by another process"
    expect "the mistyped key's warning" "unknown key"
    expect "markup in a log line stays text" "&lt;script&gt;alert(1)&lt;/script&gt;"
    expect "a log line's tag set apart" '<span class="tag">unknown</span>window raw opengl version'
    expect "a byte that is not UTF-8, shown" '\xFF\xFE ok'
    ;;
  native | wine)
    expect "the mistyped key's warning" 'did you mean "gpu.trace_all"?'
    expect "the warning count in the headline" "Settings file read, 1 warning"
    expect "logging on, in the headline" "Logging is on (TRACE_INFO)"
    expect "the log file in the list" "gpu-page.txt"
    expect "a line of the log, its tag set apart" '<span class="tag">render</span>frame &lt;1&gt; &amp; "done"'
    ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures checks failed; the page is $page"; exit 1; }
rm -rf "$work"
echo "the page renders with every section and its warnings"
