#!/usr/bin/env bash
# Static checks that keep the sources clean: clang-format (every source),
# clang-tidy (the library's sources that build on Linux, with the checks and
# reasons in .clang-tidy) and cppcheck (all of the library's sources, the
# Win32 backend and the tests' fake backend included). Needs a configured build/linux for its
# compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t all_sources < <(git ls-files '*.cpp' '*.h' '*.cc')
mapfile -t library_sources < <(git ls-files 'src/*.cpp' | grep -v -E '^src/platform/win32/|_win32\.cpp$')

echo "=== clang-format (${#all_sources[@]} files) ==="
clang-format --dry-run -Werror "${all_sources[@]}"

echo "=== clang-tidy (${#library_sources[@]} files) ==="
tidy_log=build/clang-tidy.log
printf '%s\n' "${library_sources[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p build/linux --quiet >"$tidy_log" 2>&1 || true
if grep -q -E 'error:|warning:' "$tidy_log"; then
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$tidy_log" >&2
  echo "clang-tidy found problems" >&2
  exit 1
fi

echo "=== cppcheck ==="
cppcheck --enable=warning,performance,portability --std=c++17 --quiet --error-exitcode=1 \
  --inline-suppr -I include -I src -I tools -I tests src/base src/paths src/settings src/log \
  src/hostinfo src/guest src/scratch src/module src/platform/posix tests/fake
cppcheck --enable=warning,performance,portability --std=c++17 --quiet --error-exitcode=1 \
  --inline-suppr -I include -I src -D_WIN32 src/platform/win32 src/module/entry_win32.cpp
echo "static checks clean"
