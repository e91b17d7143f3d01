#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demonstration
# need, when any of them is missing. Needs root (or sudo) only to install.
set -euo pipefail

packages=(
  cmake ninja-build g++ make
  googletest libgtest-dev libbenchmark-dev libspdlog-dev
  g++-mingw-w64-x86-64-posix
  wine64
  # fuzzing, static analysis and the benchmark report
  clang libclang-rt-14-dev clang-tidy clang-format cppcheck python3
  # zninfo gpu and the demonstration: OpenGL through Mesa's software renderer,
  # EGL for the Linux tool, a virtual X display for Wine.
  libgl1 libglx-mesa0 libgl1-mesa-dri libegl1 libegl-mesa0 libegl-dev xvfb
  # apt-get source, for Google Benchmark built by mingw (below)
  dpkg-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Google Benchmark for the DLL's benchmarks (bench-windows preset): Debian
# ships it for Linux only, so it is built by mingw from its source package.
"$(dirname "$0")/mingw-benchmark.sh"
