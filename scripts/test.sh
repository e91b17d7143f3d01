#!/usr/bin/env bash
# Builds and runs every test: the Linux library under AddressSanitizer and
# UndefinedBehaviorSanitizer, the installed release package, the concurrency
# tests under ThreadSanitizer, a short run of every fuzz target, the static
# checks, and the Windows DLL under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
run_preset() {
  echo "=== $1 ==="
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

run_preset linux
ctest --preset linux -j "$jobs"

# The release build, installed and built against by a plain consumer.
run_preset release
ctest --preset release -j "$jobs"

scripts/check-static.sh

run_preset tsan
ctest --preset tsan -j "$jobs"

run_preset fuzz
ctest --preset fuzz -j "$jobs"

# The DLL's benchmarks are compiled here so that they keep building; their
# figures come from scripts/bench-report.py --target windows, never from CI.
run_preset bench-windows

run_preset windows
# One persistent wineserver for the whole run; the prefix is made on first use.
build/windows/wine-run cmd /c exit
trap 'WINEPREFIX="$PWD/build/windows/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
ctest --preset windows -j "$jobs"
