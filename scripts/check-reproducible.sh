#!/usr/bin/env bash
# Builds the commit under test a second time, in a fresh clone in a folder of
# its own, and compares the two builds byte for byte:
# the installed library and zninfo (the ordinary, stripped install, with the
# CMake and pkg-config files), their symbol files, and the packages (the
# .debs and the -dbgsym .ddebs, or the ZIPs), whose members carry the
# commit's time. Where files differ, diffoscope shows how.
#
#   scripts/check-reproducible.sh [--fresh] [PRESET...]
#
# PRESET: release, windows-release, windows-msvc (default: all three).
# The first build is the checkout's own build/<PRESET> tree when it exists
# and the checkout is the commit itself (scripts/test.sh has built it);
# otherwise, and with --fresh, both builds are fresh clones. The second build
# is made without the tests and builds only the library and zninfo, the
# MSVC flavour's with the Microsoft STL's headers copied to another folder,
# and all of it (clone, build, install, packages) under umask 077, which the
# packages' modes must not show: tests/release/check_packages.py checks
# every member's mode and owner in its packages, and installs its Debian
# packages with dpkg -i into a root of their own (dpkg --root) and checks the
# installed modes.
# The clones lie in a folder made by mktemp, which is the only path this
# script removes.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

fresh=false
if [ "${1:-}" = --fresh ]; then fresh=true; shift; fi
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release windows-release windows-msvc)
jobs=${ZN_JOBS:-$(nproc)}
stl_dir=${ZN_MSVC_STL_DIR:-$(cd .. && pwd)/shared/toolchains/msvc-stl/stl/inc}
commit=$(git rev-parse HEAD)
# Tracked files that differ from the commit make the checkout's build
# another input than the clone's.
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "check-reproducible: the checkout differs from $commit; both builds are fresh clones"
  fresh=true
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zn-reproducible.XXXXXX")
touch "$work/.zn-reproducible"
cleanup() {
  # Only the folder made above, recognised by its mark.
  if [ -d "$work" ] && [ -f "$work/.zn-reproducible" ]; then rm -rf -- "$work"; fi
}
trap cleanup EXIT

# A clone of the commit in a folder of its own; the second one at another
# depth and under another name, so that no path of either can hide in both.
clone() {
  local dir=$1
  git clone -q --no-checkout "$checkout" "$dir"
  git -C "$dir" -c advice.detachedHead=false checkout -q --detach "$commit"
}

# build SOURCE PRESET [STL]: the library and zninfo only, no tests; the
# MSVC flavour with the Microsoft STL's headers at STL (default: $stl_dir).
build() {
  local source=$1 preset=$2 extra=()
  [ "$preset" != windows-msvc ] || extra=(-DZN_MSVC_STL_DIR="${3:-$stl_dir}")
  # What gets installed: the library, zninfo, and on Linux zninfo's manual page.
  local targets=(znutils zninfo)
  [ "$preset" != release ] || targets+=(zninfo_manpage)
  (cd "$source" && cmake --preset "$preset" -DZN_TESTS=OFF "${extra[@]}" >/dev/null &&
     cmake --build --preset "$preset" -j "$jobs" --target "${targets[@]}" >/dev/null)
}

# install BUILD_TREE FOLDER: the ordinary install, the symbols component and
# the packages (the .debs, or the ZIPs).
install_tree() {
  cmake --install "$1" --prefix "$2/install" --strip >/dev/null
  cmake --install "$1" --component symbols --prefix "$2/symbols" >/dev/null
  rm -rf "$1/packages"
  cmake --build "$1" --target package >/dev/null
  mkdir -p "$2/packages"
  cp "$1"/packages/*.deb "$1"/packages/*.ddeb "$1"/packages/*.zip "$2/packages/" 2>/dev/null || true
  [ -n "$(ls -A "$2/packages")" ] || { echo "no packages in $1/packages" >&2; return 1; }
}

status=0
for preset in "${presets[@]}"; do
  if [ "$preset" = windows-msvc ] && [ ! -f "$stl_dir/yvals_core.h" ]; then
    echo "=== reproducible $preset SKIPPED: no Microsoft STL headers at $stl_dir ==="
    continue
  fi
  start=$(date +%s)
  first="$checkout/build/$preset"
  if $fresh || [ ! -f "$first/CMakeCache.txt" ]; then
    clone "$work/$preset-a/znutils"
    build "$work/$preset-a/znutils" "$preset"
    first="$work/$preset-a/znutils/build/$preset"
  else
    cmake --build "$first" -j "$jobs" --target znutils zninfo >/dev/null
  fi
  install_tree "$first" "$work/$preset-1"
  # The second build under another umask, one that lets no one else read
  # what it makes.
  (
    umask 077
    clone "$work/$preset-b/second/copy"
    # The second build's toolchain lies elsewhere too: the STL's headers
    # copied to a folder of their own.
    second_stl=""
    if [ "$preset" = windows-msvc ]; then
      second_stl="$work/$preset-b/toolchain/stl-copy/inc"
      mkdir -p "$(dirname "$second_stl")"
      cp -r "$stl_dir" "$second_stl"
    fi
    build "$work/$preset-b/second/copy" "$preset" "$second_stl"
    install_tree "$work/$preset-b/second/copy/build/$preset" "$work/$preset-2"
  )
  echo "=== package modes $preset (built under umask 077) ==="
  if ! python3 tests/release/check_packages.py --install "$work/$preset-root" "$work/$preset-2"/packages/*; then
    status=1
  fi
  if diff -r "$work/$preset-1" "$work/$preset-2" >/dev/null; then
    echo "=== reproducible $preset: the same bytes ($(($(date +%s) - start)) s) ==="
    (cd "$work/$preset-1" && find . -type f \( -name '*.dll' -o -name '*.exe' -o -name 'zninfo' -o -name '*.deb' -o -name '*.ddeb' -o -name '*.zip' \
        -o -name '*.so*' \) -print0 | sort -z | xargs -0 sha256sum)
  else
    echo "=== reproducible $preset: the two builds differ ==="
    # Each file that differs, the smallest first (a symbol file of 60 MB
    # takes diffoscope minutes); diffoscope exits 1 on a difference, and its
    # report is the point.
    (cd "$work/$preset-1" && find . -type f -printf '%s %p\n') | sort -n |
    while read -r _ file; do
      if ! cmp -s "$work/$preset-1/$file" "$work/$preset-2/$file"; then
        echo "--- $preset: $file differs"
        timeout 300 diffoscope --no-progress --text - \
          "$work/$preset-1/$file" "$work/$preset-2/$file" | head -n 100 || true
      fi
    done
    diff -rq "$work/$preset-1" "$work/$preset-2" | grep -v '^Files .* differ$' || true
    status=1
  fi
done
exit $status
