#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demonstration
# need, when any of them is missing. Needs root (or sudo) only to install.
#
#   scripts/install-deps.sh        all of them (scripts/test.sh), with the
#                                  locales and Google Benchmark built by mingw
#   scripts/install-deps.sh demo   only what scripts/demo.sh needs
set -euo pipefail

packages=(
  cmake ninja-build g++ make
  googletest libgtest-dev libbenchmark-dev libspdlog-dev
  g++-mingw-w64-x86-64-posix
  wine64
  # the MSVC-ABI DLL: clang in cl mode, lld-link, the LLVM binary tools, and
  # Wine's UCRT and Windows headers with its PE import libraries (winedump
  # reads msvcp140.dll's exports); the Microsoft STL's headers come from
  # elsewhere (README)
  clang-19 lld-19 llvm-19 libwine-dev wine64-tools
  # fuzzing, static analysis and the benchmark report
  clang libclang-rt-14-dev clang-tidy clang-format cppcheck python3
  # zninfo: JSON and the command line (header-only, also used by the mingw build)
  nlohmann-json3-dev libcli11-dev
  # the package test builds a consumer through pkg-config too
  pkgconf
  # zninfo gpu and the demonstration: OpenGL through Mesa's software renderer,
  # EGL for the Linux tool, a virtual X display for Wine.
  libgl1 libglx-mesa0 libgl1-mesa-dri libegl1 libegl-mesa0 libegl-dev xvfb
  # Wine prefixes for users with non-ASCII names: the Unix locales that pick
  # Wine's code pages (generated below)
  locales
  # the report's page, rendered by a real browser in its test and for the demo's screenshot
  chromium
  # apt-get source, for Google Benchmark built by mingw (below); the Debian
  # packages' tools
  dpkg-dev
  # the release checks: the ABI (abidw, abidiff), the hardening
  # (hardening-check), the packages (lintian), two builds compared
  abigail-tools devscripts lintian diffoscope-minimal file
)

# The demonstration's share of the list above: the windows-msvc (or windows)
# preset's build tree (the DLL, zninfo.exe and wine-run; its configure step
# also wants GoogleTest's sources and Python), Wine with Mesa's OpenGL on a
# virtual X display, and the browser that takes the page's screenshot.
demo_packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix googletest python3
  nlohmann-json3-dev libcli11-dev
  clang-19 lld-19 llvm-19 libwine-dev wine64-tools
  wine64 libgl1 libglx-mesa0 libgl1-mesa-dri xvfb
  chromium
)

case "${1:-}" in
  "") only_demo=false ;;
  demo) only_demo=true; packages=("${demo_packages[@]}") ;;
  *) echo "usage: $0 [demo]" >&2; exit 2 ;;
esac

# The locales the Wine user-name tests run under; localedef adds each one to
# the locale archive only when it is missing.
generate_locales() {
  local locale
  for locale in en_US zh_CN; do
    if ! locale -a 2>/dev/null | grep -qx "$locale.utf8"; then
      echo "generating locale $locale.UTF-8"
      $sudo localedef -i "$locale" -c -f UTF-8 -A /usr/share/locale/locale.alias "$locale.UTF-8"
    fi
  done
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
"$only_demo" && exit 0
generate_locales

# Google Benchmark for the DLL's benchmarks (bench-windows preset): Debian
# ships it for Linux only, so it is built by mingw from its source package.
"$(dirname "$0")/mingw-benchmark.sh"

# The MSVC-ABI flavour also needs the Microsoft STL's headers, which no
# Debian package has; scripts/test.sh skips that flavour, saying so, when
# they are missing.
stl_dir=${ZN_MSVC_STL_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/shared/toolchains/msvc-stl/stl/inc}
if [ ! -f "$stl_dir/yvals_core.h" ]; then
  echo "note: the Microsoft STL's headers are not at $stl_dir: the windows-msvc preset" \
       "needs them (set ZN_MSVC_STL_DIR; README says where to get them)"
else
  # Google Benchmark in MSVC mode, for the bench-windows-msvc preset.
  ZN_MSVC_STL_DIR="$stl_dir" "$(dirname "$0")/mingw-benchmark.sh" msvc
fi
