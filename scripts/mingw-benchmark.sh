#!/usr/bin/env bash
# Builds Google Benchmark for the Windows target with the mingw-w64
# cross-compiler, or for the MSVC-ABI flavour with the clang-cl toolchain,
# from Debian's own source package of the libbenchmark-dev that the Linux
# benchmarks use, so every target measures with one version. Debian ships
# that library for Linux only.
#
# usage: scripts/mingw-benchmark.sh [mingw|msvc] [CACHE_DIR]
# mingw (the default): CACHE_DIR defaults to build/mingw-benchmark, for the
# bench-windows preset. msvc: build/msvc-benchmark, for bench-windows-msvc,
# built from the source that the mingw build fetched (fetched there when it
# is not yet); the Microsoft STL's headers are taken from ZN_MSVC_STL_DIR, or
# beside the checkout as the toolchain file looks for them. The library is
# installed into CACHE_DIR/install, which the preset points CMake at. Running
# it again does nothing once that install exists.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=mingw
case "${1:-}" in
  mingw | msvc)
    flavour=$1
    shift
    ;;
esac
cache=$(realpath -m "${1:-build/$flavour-benchmark}")
install="$cache/install"
# One source tree for both flavours unless a cache folder is named.
source="$cache/source"
if [ "$flavour" = msvc ] && [ -z "${1:-}" ]; then
  source=$(realpath -m build/mingw-benchmark/source)
fi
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
if [ ! -f "$source/CMakeLists.txt" ]; then
  fetch="$source.fetch"
  rm -rf "$fetch"
  mkdir -p "$fetch"
  # As root, apt would hand the download to its own user, who may not write
  # here, and warn that it did not; the download is checked against the
  # archive's signed index all the same.
  sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
  (cd "$fetch" && { apt-get source -qq "${sandbox[@]}" "benchmark${version:+=$version}" ||
    apt-get source -qq "${sandbox[@]}" benchmark; } >/dev/null)
  unpacked=$(find "$fetch" -mindepth 1 -maxdepth 1 -type d -name 'benchmark-*' | head -n 1)
  if [ -z "$unpacked" ]; then
    echo "apt-get source benchmark unpacked nothing in $fetch" >&2
    exit 1
  fi
  rm -rf "$source"
  mv "$unpacked" "$source"
  rm -rf "$fetch"
fi

# As Debian's own build does, the version comes from the package, not git.
upstream=$(sed -n -e '1s/^[^(]*(\([^-)]*\).*/\1/p' "$source/debian/changelog")
mkdir -p "$cache"
if [ "$flavour" = msvc ]; then
  # The toolchain links its start-up code into every target, which a static
  # library needs no more than its installed package may name: the program
  # that links the library brings its own. Configure checks compile without
  # linking there, so librt's check cannot fail.
  printf '%s\n' 'set_property(DIRECTORY PROPERTY LINK_LIBRARIES "")' >"$cache/no-startup.cmake"
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/clang-cl-wine.cmake"
    ${ZN_MSVC_STL_DIR:+-DZN_MSVC_STL_DIR="$ZN_MSVC_STL_DIR"}
    -DCMAKE_PROJECT_benchmark_INCLUDE="$cache/no-startup.cmake" -DHAVE_LIB_RT=OFF)
else
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake")
fi
cmake -S "$source" -B "$cache/build" -G Ninja \
  -DGIT_VERSION="$upstream" \
  "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$install" \
  -DBENCHMARK_ENABLE_TESTING=OFF \
  -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
  -DBENCHMARK_ENABLE_WERROR=OFF \
  -DBENCHMARK_ENABLE_LTO=OFF \
  -DBENCHMARK_INSTALL_DOCS=OFF \
  -DBUILD_SHARED_LIBS=OFF >"$cache/build.log" 2>&1 &&
  cmake --build "$cache/build" -j 4 >>"$cache/build.log" 2>&1 &&
  cmake --install "$cache/build" >>"$cache/build.log" 2>&1 || {
  cat "$cache/build.log" >&2
  exit 1
}
