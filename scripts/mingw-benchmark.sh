#!/usr/bin/env bash
# Builds Google Benchmark for the Windows target with the mingw-w64
# cross-compiler, from Debian's own source package of the libbenchmark-dev
# that the Linux benchmarks use, so both targets measure with one version.
# Debian ships that library for Linux only.
#
# usage: scripts/mingw-benchmark.sh [CACHE_DIR]
# CACHE_DIR defaults to build/mingw-benchmark; the library is installed into
# CACHE_DIR/install, which the bench-windows preset points CMake at. Running
# it again does nothing once that install exists.
set -euo pipefail
cd "$(dirname "$0")/.."

cache=$(realpath -m "${1:-build/mingw-benchmark}")
install="$cache/install"
if [ -f "$install/lib/cmake/benchmark/benchmarkConfig.cmake" ]; then
  exit 0
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# apt-get source needs a deb-src entry for the archive the binary package
# came from; take it from the deb entries that are there.
list=/etc/apt/sources.list.d/znutils-deb-src.sources
if ! apt-get source --print-uris benchmark >/dev/null 2>&1; then
  entries=$(for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] && cat "$file" && echo
    done | awk -v RS= -v ORS='\n\n' '/(^|\n)Types:[^\n]*deb([ \n]|$)/ && /deb\.debian\.org/' |
    sed -e 's/^Types:.*/Types: deb-src/')
  if [ -z "$entries" ] && [ -f /etc/apt/sources.list ]; then
    list=/etc/apt/sources.list.d/znutils-deb-src.list
    entries=$(sed -n -e 's/^deb \(.*deb\.debian\.org.*\)/deb-src \1/p' /etc/apt/sources.list)
  fi
  if [ -z "$entries" ]; then
    echo "no Debian archive entry to derive a deb-src entry from" >&2
    exit 1
  fi
  printf '%s\n' "$entries" | $sudo tee "$list" >/dev/null
  $sudo apt-get update -qq
fi

# The same upstream version as the installed Linux library.
version=$(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null || true)
source="$cache/source"
if [ ! -f "$source/CMakeLists.txt" ]; then
  rm -rf "$cache/fetch"
  mkdir -p "$cache/fetch"
  (cd "$cache/fetch" && { apt-get source -qq "benchmark${version:+=$version}" ||
    apt-get source -qq benchmark; } >/dev/null)
  unpacked=$(find "$cache/fetch" -mindepth 1 -maxdepth 1 -type d -name 'benchmark-*' | head -n 1)
  rm -rf "$source"
  mv "$unpacked" "$source"
  rm -rf "$cache/fetch"
fi

# As Debian's own build does, the version comes from the package, not git.
upstream=$(sed -n -e '1s/^[^(]*(\([^-)]*\).*/\1/p' "$source/debian/changelog")
cmake -S "$source" -B "$cache/build" -G Ninja \
  -DGIT_VERSION="$upstream" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$install" \
  -DBENCHMARK_ENABLE_TESTING=OFF \
  -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
  -DBENCHMARK_ENABLE_WERROR=OFF \
  -DBENCHMARK_ENABLE_LTO=OFF \
  -DBENCHMARK_INSTALL_DOCS=OFF \
  -DBUILD_SHARED_LIBS=OFF >"$cache/build.log" 2>&1 &&
  cmake --build "$cache/build" -j 8 >>"$cache/build.log" 2>&1 &&
  cmake --install "$cache/build" >>"$cache/build.log" 2>&1 || {
  cat "$cache/build.log" >&2
  exit 1
}
