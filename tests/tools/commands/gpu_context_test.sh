#!/bin/sh
# gpu_context_test.sh - "zninfo gpu" with a real OpenGL context.
#
#   gpu_context_test.sh native ZNINFO
#   gpu_context_test.sh wine ZNINFO.EXE WINE_RUN
#
# Natively zninfo makes an EGL context (Mesa's surfaceless platform when there
# is no display) and must say why, with exit status 2, when EGL has no driver.
# Under Wine it makes a WGL context on a virtual X display of its own, in a
# desktop of its own, so that it does not depend on how the prefix's desktop
# was started.
set -u
mode=$1 zninfo=$2
fail() { echo "FAIL: $*"; exit 1; }

if [ "$mode" = native ]; then
  output=$(env -u DISPLAY "$zninfo" --json gpu) || fail "zninfo gpu exited $?: $output"
  echo "$output"
  echo "$output" | grep -q '"source": "EGL' || fail "no EGL context"
  echo "$output" | grep -q '"major": [1-9]' || fail "no OpenGL version derived"

  output=$(env -u DISPLAY __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent "$zninfo" --json gpu)
  status=$?
  echo "$output"
  [ "$status" -eq 2 ] || fail "without a driver: exit status $status, not 2"
  echo "$output" | grep -q '"error": "no OpenGL context: ' || fail "without a driver: no reason given"
  exit 0
fi

wine_run=$3
xvfb=""
work=$(mktemp -d) || fail "cannot make a temporary folder"
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
display=:$(head -n1 "$work/display")

program="Z:$(echo "$zninfo" | tr / '\\')"
output=$(DISPLAY=$display "$wine_run" explorer "/desktop=zninfo-gpu-$$,64x64" \
           cmd /c "$program --json gpu & if errorlevel 1 (echo exit=failed) else (echo exit=0)")
echo "$output"
echo "$output" | grep -q 'exit=0' || fail "zninfo gpu failed under Wine on $display"
echo "$output" | grep -q '"source": "WGL"' || fail "no WGL context"
echo "$output" | grep -q '"major": [1-9]' || fail "no OpenGL version derived"
