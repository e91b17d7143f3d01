#!/bin/sh
# report_page_test.sh - the report's page as a browser shows it: headless
# Chromium loads the page and the test reads the rendered DOM for every
# section, the links to them, the warnings, and text that must stay text.
#
#   report_page_test.sh sample PROGRAM WORK_DIR
#       PROGRAM PAGE writes the sample report's page
#   report_page_test.sh zninfo "COMMAND..." WORK_DIR
#       COMMAND --html PAGE is zninfo's report (run under Wine or natively);
#       the settings file it reads holds a mistyped key
#
# Exits 77 (skipped) when Chromium is not installed.
set -eu
mode=$1
generator=$2
work=$3

browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium is not installed: skipped"; exit 77; }

rm -rf "$work"
mkdir -p "$work"
page="$work/report.html"
case "$mode" in
  sample) "$generator" "$page" ;;
  zninfo) $generator --html "$page" >"$work/zninfo.out" 2>&1 || true ;;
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
  zninfo)
    expect "the mistyped key's warning" 'did you mean "gpu.trace_all"?'
    expect "the warning count in the headline" "Settings file read, 1 warning"
    ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures checks failed; the page is $page"; exit 1; }
echo "the page renders with every section and its warnings"
