#!/usr/bin/env bash
# demo.sh - the library and zninfo at work under Wine, in one command.
#
# Builds the DLL and zninfo and installs them, stripped, into a Wine prefix
# of the demonstration's own as an application ships them: side by side in
# C:\Program Files\Tessarin\znutils, so that nothing shown names the build
# tree. It copies the sample maker folder (a settings file with logging on
# and a typo in it) into the prefix, starts a virtual X display, and runs
# there what support people run: "zninfo" and "zninfo check"; then the
# support workflow: "zninfo set gpu.trace_all", "zninfo gpu" (which logs
# through the DLL, as a rendering module does), "zninfo log" and "zninfo
# report --html". It shows the log file that the library wrote in zninfo's
# process (zninfo's own, gpu-zninfo.txt: the application's log, gpu-demo.txt,
# is never touched by zninfo) and saves a
# screenshot of the report's page (headless Chromium) in the build tree.
#
#   scripts/demo.sh                 writes nothing outside build/
#   scripts/demo.sh --update-docs   also copies the screenshot over
#                                   docs/report.png, the picture in README
#
# The test prefix (build/<preset>/wineprefix) is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

update_docs=false
case "${1:-}" in
  "") ;;
  --update-docs) update_docs=true ;;
  *) echo "usage: scripts/demo.sh [--update-docs]" >&2; exit 2 ;;
esac

# The DLL's flavour: a configure and build preset of that name, whose build
# tree build/<preset> holds the DLL, zninfo.exe and wine-run. By default the
# MSVC-ABI DLL, which is what an installation of the layer ships; the mingw
# one where the Microsoft STL's headers are not there to build it with.
stl_dir=${ZN_MSVC_STL_DIR:-$(cd .. && pwd)/shared/toolchains/msvc-stl/stl/inc}
if [ -n "${ZN_DEMO_PRESET:-}" ]; then
  preset=$ZN_DEMO_PRESET
elif [ -f "$stl_dir/yvals_core.h" ]; then
  preset=windows-msvc
else
  preset=windows
  echo "the Microsoft STL's headers are not at $stl_dir (README says where to get them):" \
    "the demonstration runs the mingw-w64 DLL instead"
fi
build=build/$preset

scripts/install-deps.sh demo
configure=(--preset "$preset")
[ "$preset" = windows-msvc ] && configure+=(-DZN_MSVC_STL_DIR="$stl_dir")
cmake "${configure[@]}" >/dev/null
cmake --build --preset "$preset" --target znutils zninfo >/dev/null
echo "built $build/bin/znutils.dll and $build/bin/zninfo.exe ($preset preset)"

export ZN_WINEPREFIX="$PWD/$build/demo-prefix"
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
xvfb=""
cleanup() {
  WINEPREFIX="$ZN_WINEPREFIX" "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# A wineserver left by an interrupted run would keep its old display.
WINEPREFIX="$ZN_WINEPREFIX" "$wineserver" -k 2>/dev/null || true

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
display=$(head -n1 "$work/display")
export DISPLAY=":$display"
echo "virtual display $DISPLAY; Wine prefix $ZN_WINEPREFIX"

wine_run="$build/wine-run"
"$wine_run" cmd /c exit  # makes the prefix on the first run (a few seconds)

# What an installer puts in the application's folder: the programs and the
# DLLs of the install tree's bin/, without the headers and import libraries.
app='C:\Program Files\Tessarin\znutils'
app_dir="$ZN_WINEPREFIX/drive_c/Program Files/Tessarin/znutils"
cmake --install "$build" --strip --prefix "$work/install" >/dev/null
rm -rf "$app_dir"
mkdir -p "$app_dir"
cp "$work/install/bin/"* "$app_dir/"
echo "installed in $app: $(cd "$app_dir" && echo *)"

roaming=("$ZN_WINEPREFIX"/drive_c/users/*/AppData/Roaming)
appdata=${roaming[0]}
[ -d "$appdata" ] || { echo "the prefix has no user's AppData\\Roaming" >&2; exit 1; }
rm -rf "$appdata/Tessarin2"
cp -r samples/demo/Tessarin2 "$appdata/"
export zn_index=demo

step() {
  echo
  echo "================================================================"
  echo "\$ zn_index=demo wine \"$app\\zninfo.exe\" $*"
  echo "================================================================"
  local status=0
  "$wine_run" "$app\\zninfo.exe" "$@" || status=$?
  echo "(exit status $status)"
}
step
step check
# The support workflow: switch full logging on, log through the DLL, report.
step set gpu.trace_all
step gpu
step log
page="$build/demo-report.html"
rm -f "$page"
step report --html "$page"

log="$appdata/Tessarin2/gpu_bug/gpu-zninfo.txt"
echo
echo "================================================================"
echo "zninfo's own log file, which the library wrote in its process: ${log#"$PWD"/}"
echo "================================================================"
cat "$log"

# The page as a browser shows it: a fresh profile, nothing that reaches the
# network; the sandbox needs a user other than root.
screenshot="$build/demo-report.png"
sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
chromium --headless --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/chromium" $sandbox --hide-scrollbars --window-size=1000,1150 \
  --screenshot="$work/report.png" "file://$PWD/$page" >"$work/chromium.log" 2>&1 ||
  { cat "$work/chromium.log"; echo "chromium could not take the screenshot" >&2; exit 1; }
cp "$work/report.png" "$screenshot"
echo
echo "the report's page: $page; its screenshot: $screenshot"
if "$update_docs"; then
  cp "$screenshot" docs/report.png
  echo "docs/report.png updated from it"
fi
