#!/usr/bin/env bash
# Builds and runs every test: the Linux library under AddressSanitizer and
# UndefinedBehaviorSanitizer, the installed release package, the concurrency
# tests under ThreadSanitizer, a short run of every fuzz target, the static
# checks, and the Windows DLL under Wine in both flavours: mingw-w64's (GNU
# C++ ABI) and the MSVC ABI's (clang-cl), the latter when the Microsoft
# STL's headers are there (ZN_MSVC_STL_DIR, by default
# ../shared/toolchains/msvc-stl/stl/inc beside the checkout); last, that two
# builds of the commit give the same bytes. ZN_JOBS sets the parallel jobs
# (default: the cores). It ends with each suite's counts and one line that
# sums them: "N passed, N failed, N skipped".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# A whole run takes about 3 GB below build/; when a step fails for want of
# space, this line says how much there was.
echo "=== $(df -h --output=avail . | tail -n 1 | tr -d ' ') free for build/ ==="

# ZN_JOBS: the parallel jobs of every build and every ctest (default: the cores).
jobs=${ZN_JOBS:-$(nproc)}
run_preset() {
  echo "=== $1 ==="
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

# Each suite's line, and at the end one line for all of them: what CI reads.
suites=()
total_passed=0
total_failed=0
total_skipped=0
summarise() {
  local status=$?
  stop_wineservers
  echo "=== summary ==="
  local line
  for line in "${suites[@]}"; do echo "$line"; done
  [ "$status" -eq 0 ] || echo "stopped: a step failed (exit status $status)"
  echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
}
wine_trees=()  # the Windows build trees whose wineservers the end stops
stop_wineservers() {
  local tree
  for tree in "${wine_trees[@]}"; do
    WINEPREFIX="$PWD/build/$tree/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
}
trap summarise EXIT
run_ctest() {  # run_ctest PRESET: ctest of the preset, its counts kept for the summary
  local log="build/ctest-$1.log" status=0 counts passed failed skipped all
  ctest --preset "$1" -j "$jobs" 2>&1 | tee "$log" || status=$?
  counts=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$counts")
  all=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$counts")
  if [ -z "$counts" ]; then
    suites+=("$1: no test ran")
    [ "$status" -ne 0 ] || status=1
  else
    # ctest counts a skipped test among those that passed.
    skipped=$(grep -c -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
    passed=$((all - failed - skipped))
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    total_skipped=$((total_skipped + skipped))
    suites+=("$1: $passed passed, $failed failed, $skipped skipped")
  fi
  return "$status"
}

run_preset linux
run_ctest linux

# The release build, installed and built against by a plain consumer.
run_preset release
run_ctest release

scripts/check-static.sh
# The library's folders and zninfo's: every include between them runs down
# the layers of docs/library-design.md and docs/zninfo-design.md, only the
# platform halves include an operating system's header, only
# src/base/compiler.h tells compilers apart, and only src/paths/ spells the
# log file's name.
scripts/check-layout.py --quiet
scripts/check-layout.py --self-test
# What the Linux tests run, per folder (clang's coverage, the coverage
# preset); fails on a line or branch of the portable library that no test
# runs and whose line says no reason why.
ZN_JOBS=$jobs scripts/coverage.sh

run_preset tsan
run_ctest tsan

run_preset fuzz
run_ctest fuzz

# The DLL's benchmarks are compiled here so that they keep building; their
# figures come from scripts/bench-report.py --target windows, never from CI.
run_preset bench-windows

# One persistent wineserver per Windows build tree for the whole run; each
# tree's prefix is made on first use.

run_preset windows
wine_trees+=(windows)
build/windows/wine-run cmd /c exit
run_ctest windows

# The MSVC-ABI DLL, for modules built with Visual C++ or clang-cl.
stl_dir=${ZN_MSVC_STL_DIR:-$(cd .. && pwd)/shared/toolchains/msvc-stl/stl/inc}
msvc_skipped=""
if [ -f "$stl_dir/yvals_core.h" ]; then
  echo "=== windows-msvc ==="
  cmake --preset windows-msvc -DZN_MSVC_STL_DIR="$stl_dir" >/dev/null
  cmake --build --preset windows-msvc -j "$jobs"
  # Its benchmarks too, compiled only (scripts/bench-report.py runs them).
  echo "=== bench-windows-msvc ==="
  cmake --preset bench-windows-msvc -DZN_MSVC_STL_DIR="$stl_dir" >/dev/null
  cmake --build --preset bench-windows-msvc -j "$jobs"
  wine_trees+=(windows-msvc)
  # Its prefix shares Wine's modules with the mingw tree's prefix, made above.
  ZN_WINE_SEED="$PWD/build/windows/wineprefix" build/windows-msvc/wine-run cmd /c exit
  run_ctest windows-msvc
else
  msvc_skipped="the Microsoft STL's headers are not at $stl_dir (set ZN_MSVC_STL_DIR; README says where to get them)"
  echo "=== windows-msvc SKIPPED: $msvc_skipped ==="
fi

# README's size table is a measurement: the three presets' own trees
# (release and windows-msvc are built above; windows-release is then the
# first of the two builds below).
if [ -z "$msvc_skipped" ]; then
  echo "=== size table ==="
  ZN_MSVC_STL_DIR="$stl_dir" scripts/size-table.py --check --jobs "$jobs" >/dev/null \
    2>build/size-table.log || { cat build/size-table.log >&2; exit 1; }
  echo "README's size table: as measured"
fi

# Two builds of the commit, in two folders, must give the same installed
# bytes: the release and windows-msvc trees above are the first build of
# theirs, the second is a fresh clone built without the tests.
echo "=== reproducible builds ==="
ZN_JOBS=$jobs scripts/check-reproducible.sh

if [ -n "$msvc_skipped" ]; then
  echo "NOT TESTED: the MSVC-ABI DLL (windows-msvc): $msvc_skipped"
fi
