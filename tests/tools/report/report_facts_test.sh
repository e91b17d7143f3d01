#!/bin/sh
# report_facts_test.sh - the report's problems found, machine facts, folded
# text and --redact as a browser shows them: headless Chromium renders the
# page and the test reads the DOM; the sample's page is also photographed.
#
#   report_facts_test.sh sample WORK_DIR PROGRAM
#       "PROGRAM PAGE two-adapters": a laptop with two adapters; the
#       screenshot is WORK_DIR/two-adapters.png
#   report_facts_test.sh native WORK_DIR ZNINFO
#   report_facts_test.sh wine WORK_DIR ZNINFO.EXE WINE_RUN WINEPREFIX
#       "zninfo report --redact --html PAGE" with a log line that names the
#       user; under Wine also a run without dxgi.dll
#
# Exits 77 (skipped) when Chromium is not installed.
set -eu
mode=$1
work=$2
program=$3

browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "chromium is not installed: skipped"; exit 77; }

[ -n "$work" ] || { echo "no work folder given" >&2; exit 2; }
rm -rf "$work"
mkdir -p "$work"
page="$work/report.html"
user=""
# A file named gpu_bug where the log folder belongs: the library makes no
# folder over it and logs nothing, which the report must say.
file_in_place() {  # file_in_place MAKER COMMAND...: runs COMMAND with gpu_bug a file
  maker_folder=$1
  shift
  mv "$maker_folder/gpu_bug" "$work/gpu_bug.aside"
  printf 'not a folder\r\n' >"$maker_folder/gpu_bug"
  "$@" >"$work/file-in-place.json" 2>"$work/file-in-place.err" || true
  rm "$maker_folder/gpu_bug"
  mv "$work/gpu_bug.aside" "$maker_folder/gpu_bug"
  grep -q '"code": "folder-unwritable"' "$work/file-in-place.json" &&
    grep -q 'gpu_bug is a file, not a folder' "$work/file-in-place.json" &&
    ! grep -q 'lines go to' "$work/file-in-place.json" ||
    { echo "FAIL: a file named gpu_bug passes as the log folder"; cat "$work/file-in-place.json"; exit 1; }
}

case "$mode" in
  sample)
    "$program" "$page" two-adapters
    ;;
  native)
    # A home of the test's own, with a user whose name is also in the log.
    user=zntester
    home="$work/home/$user"
    mkdir -p "$home/.config/Tessarin2/gpu_bug"
    printf 'gpu.info\r\n' >"$home/.config/Tessarin2/debug.txt"
    printf 'render  %s opened %s/scene.bin\r\n' "$user" "$home" \
      >"$home/.config/Tessarin2/gpu_bug/gpu-facts.txt"
    # What the library in an earlier zninfo logged.
    printf 'unknown  window raw opengl version 4.5\r\n' >"$home/.config/Tessarin2/gpu_bug/gpu-zninfo.txt"
    env -u DISPLAY -u XDG_CONFIG_HOME HOME="$home" USER="$user" zn_index=facts \
      "$program" report --redact --html "$page" >"$work/zninfo.out" 2>&1 || true
    # The context's profile and every extension, in the GPU section's JSON.
    env -u DISPLAY -u XDG_CONFIG_HOME HOME="$home" USER="$user" "$program" --json gpu \
      >"$work/gpu.json" 2>&1 || true
    grep -q '"profile": "' "$work/gpu.json" && grep -q '"count": [1-9]' "$work/gpu.json" &&
      grep -q '"GL_' "$work/gpu.json" ||
      { echo "FAIL: no profile or extensions in the GPU section"; cat "$work/gpu.json"; exit 1; }
    file_in_place "$home/.config/Tessarin2" env -u DISPLAY -u XDG_CONFIG_HOME HOME="$home" \
      USER="$user" "$program" --json report
    ;;
  wine)
    wine_run=$4 prefix=${5:?no Wine prefix given}
    "$wine_run" cmd /c exit >/dev/null 2>&1
    appdata=$(ls -d "$prefix"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n1 || true)
    [ -n "$appdata" ] && [ -d "$appdata" ] || { echo "no AppData/Roaming in $prefix" >&2; exit 1; }
    # The prefix's user, as Windows names the profile folder.
    user=$(basename "$(dirname "$(dirname "$appdata")")")
    [ -n "$user" ] || { echo "no user name in $appdata" >&2; exit 1; }
    maker="$appdata/Tessarin2"
    # The build tree's own prefix, whose maker folder only the tests that hold
    # the app-data lock make: one that is there already was left by a run that
    # was stopped before it could remove it (its traps do not run when it is
    # killed), so it goes, as package.consumer's does.
    if [ -e "$maker" ] || [ -L "$maker" ]; then
      echo "removing $maker, left by a stopped run" >&2
      rm -rf "$maker"
    fi
    mkdir -p "$maker/gpu_bug"
    trap 'rm -rf "$maker"' EXIT
    printf 'gpu.info\r\n' >"$maker/debug.txt"
    printf 'render  %s opened C:\\users\\%s\\scene.bin\r\n' "$user" "$user" \
      >"$maker/gpu_bug/gpu-facts.txt"
    printf 'unknown  window raw opengl version 4.5\r\n' >"$maker/gpu_bug/gpu-zninfo.txt"
    env -u DISPLAY zn_index=facts "$wine_run" "$program" report --redact --html "$page" \
      >"$work/zninfo.out" 2>&1 || true
    # Without dxgi.dll zninfo still starts and says why. (Wine's shell32
    # imports shcore.dll, so a Wine without shcore cannot be tried.)
    env -u DISPLAY ZN_WINEPREFIX="$prefix" WINEDLLOVERRIDES="dxgi=d" zn_index=facts \
      "$wine_run" "$program" --json </dev/null >"$work/without-dxgi.json" \
      2>"$work/without-dxgi.err" || true
    grep -q '"why": "dxgi.dll cannot be loaded' "$work/without-dxgi.json" ||
      { echo "FAIL: without dxgi.dll the adapters do not say why"; cat "$work/without-dxgi.json"; exit 1; }
    file_in_place "$maker" env -u DISPLAY "$wine_run" "$program" --json report
    # On an X display of its own Wine's DXGI names its stand-in adapter: it
    # is marked as Wine's, and where OpenGL draws on llvmpipe behind it, that
    # is a problem.
    xvfb=""
    trap 'rm -rf "$maker"; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null' EXIT
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
    # On a desktop of its own, so that no desktop the runs above left
    # without a display is used.
    DISPLAY=:$(head -n1 "$work/display") zn_index=facts "$wine_run" explorer \
      "/desktop=zninfo-facts-$$,64x64" "$program" --json report >"$work/on-x.json" \
      2>"$work/on-x.err" || true
    kill "$xvfb" 2>/dev/null; xvfb=""
    grep -q '"standIn": "Wine [0-9.]*: its DXGI' "$work/on-x.json" ||
      { echo "FAIL: on an X display the adapters are not marked as Wine's"; cat "$work/on-x.json"; exit 1; }
    if grep -q '"renderer": "llvmpipe' "$work/on-x.json" &&
       ! grep -q '"code": "adapter-mismatch"' "$work/on-x.json"; then
      echo "FAIL: Wine's stand-in adapter over llvmpipe raises no problem"; cat "$work/on-x.json"; exit 1
    fi
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
[ -s "$page" ] || { cat "$work/zninfo.out" 2>/dev/null; echo "no page written" >&2; exit 1; }

sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
mkdir -p "$work/profile"
chromium_run() {
  # shellcheck disable=SC2086
  timeout 90 "$browser" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" $sandbox "$@" 2>>"$work/chromium.log"
}
chromium_run --dump-dom "file://$page" >"$work/dom.html" || { cat "$work/chromium.log" >&2; exit 1; }

failures=0
expect() {  # expect DESCRIPTION PATTERN: the DOM holds PATTERN (a fixed string)
  if ! grep -qF -- "$2" "$work/dom.html"; then
    echo "FAIL: $1 (no '$2' in the rendered page)"
    failures=$((failures + 1))
  fi
}
refuse() {  # refuse DESCRIPTION PATTERN: the DOM must not hold PATTERN as a word, in any case
  if grep -qiwF -- "$2" "$work/dom.html"; then
    echo "FAIL: $1 ('$2' in the rendered page)"
    failures=$((failures + 1))
  fi
}

for section in problems adapters displays system library text; do
  expect "section $section" "<section id=\"$section\""
  expect "link to $section" "href=\"#$section\""
done
expect "the text report, folded" '<pre class="copy">'
expect "the text report's problems" '== Problems found =='
refuse "a script element" "<script"
refuse "anything from elsewhere" "http:"
refuse "anything from elsewhere" "https:"

case "$mode" in
  sample)
    expect "the first adapter" "<strong>NVIDIA GeForce RTX 3060 Laptop GPU</strong>"
    expect "the second adapter" "<strong>Intel(R) UHD Graphics</strong>"
    expect "the software adapter marked" "software adapter</span>"
    expect "the second display's scale" "<strong>150 %</strong>"
    expect "the large log's problem" "the next start empties it: attach it now"
    expect "the extensions, folded" "<summary>4 extensions</summary>"
    chromium_run --screenshot="$work/two-adapters.png" --window-size=1200,3700 \
      --hide-scrollbars "file://$page" >/dev/null || { cat "$work/chromium.log" >&2; exit 1; }
    [ -s "$work/two-adapters.png" ] || { echo "FAIL: no screenshot"; exit 1; }
    echo "screenshot: $work/two-adapters.png"
    ;;
  native | wine)
    expect "the library's version" "1.0.0"
    expect "the log line's user, replaced" "&lt;user&gt; opened"
    expect "the profile folder, replaced" "&lt;profile&gt;"
    expect "the headline says it is redacted" "Redacted: the user's name"
    refuse "the user's name" "$user"
    expect "zninfo's own log, told apart" "gpu-zninfo.txt <em>(zninfo's own, not the application's)</em>"
    host=$(hostname)
    [ -z "$host" ] || refuse "the machine's name" "$host"
    ;;
esac
case "$mode" in
  native)
    expect "the settings file, in the profile" "&lt;profile&gt;/.config/Tessarin2/debug.txt"
    expect "the software renderer, a problem" "draws in software: there is no hardware acceleration"
    ;;
  wine)
    expect "no context, a note" '<span class="badge note">note</span>The GPU section has no driver texts'

    expect "the settings file, in the profile" '&lt;profile&gt;\AppData\Roaming\Tessarin2\debug.txt'
    expect "no adapters without a display, and why" "DXGI_ERROR_UNSUPPORTED"
    expect "the display without an X display, marked as Wine's" "Wine's own</span>"
    expect "the log file's holder, unknown" 'unknown</span>Log file holder unknown ('
    expect "the log list's holder, unknown" 'unknown</span>holder unknown ('
    refuse "the log list's holder, unknown, taken for a fault" "cannot be opened"
    ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures checks failed; the page is $page"; exit 1; }
echo "the page shows the problems, the machine and the text, and redacts"
