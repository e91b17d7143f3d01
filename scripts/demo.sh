#!/usr/bin/env bash
# demo.sh - the library and zninfo at work under Wine, in one command.
#
# Builds the DLL and zninfo, copies the sample maker folder (a settings file
# with logging on and a typo in it) into a Wine prefix of the demonstration's
# own, starts a virtual X display, and runs "zninfo", "zninfo check" and
# "zninfo gpu" there; then shows the log file that the run wrote. The test
# prefix (build/windows/wineprefix) is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" >/dev/null
echo "built $build/bin/znutils.dll and $build/bin/zninfo.exe"

export ZN_WINEPREFIX="$PWD/$build/demo-prefix"
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
xvfb=""
cleanup() {
  WINEPREFIX="$ZN_WINEPREFIX" "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A wineserver left by an interrupted run would keep its old display.
WINEPREFIX="$ZN_WINEPREFIX" "$wineserver" -k 2>/dev/null || true

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "virtual display $DISPLAY; Wine prefix $ZN_WINEPREFIX"

wine_run="$build/wine-run"
"$wine_run" cmd /c exit  # makes the prefix on the first run (a few seconds)
appdata=$(ls -d "$ZN_WINEPREFIX"/drive_c/users/*/AppData/Roaming | head -n1)
rm -rf "$appdata/Tessarin2"
cp -r samples/demo/Tessarin2 "$appdata/"
export zn_index=demo

step() {
  echo
  echo "================================================================"
  echo "\$ zn_index=demo wine zninfo.exe $*"
  echo "================================================================"
  local status=0
  "$wine_run" "$build/bin/zninfo.exe" "$@" || status=$?
  echo "(exit status $status)"
}
step
step check
step gpu

log="$appdata/Tessarin2/gpu_bug/gpu-demo.txt"
echo
echo "================================================================"
echo "the log file that this run wrote: ${log#"$PWD"/}"
echo "================================================================"
cat "$log"
