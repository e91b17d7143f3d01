#!/usr/bin/env bash
# coverage.sh - what the Linux tests run of the library and of zninfo.
#
# Builds the coverage preset (clang's source-based coverage), runs the tests
# that reach the library or zninfo (the unit, integration and zninfo tests;
# not the browser's nor the OpenGL context's), and prints the lines and
# branches run per folder: each folder of src/, the POSIX backend, the
# platform header and the fake apart, and each folder of tools/zninfo/.
#
#   scripts/coverage.sh          the table
#   scripts/coverage.sh --json   {"src/log": {"lines": [run, total],
#                                 "branches": [run, total]}, ...}
#
# It fails when a line or a branch of src/ outside platform/ does not run,
# unless its line, or a comment line right above it, says why no test can
# run it:
#     ... // not covered: <the reason>
# The Win32 backend is not measured here: this clang has no profile runtime
# for Windows (lib/clang/19/lib/windows), so its DLL cannot be instrumented.
set -euo pipefail
cd "$(dirname "$0")/.."

json=false
case "${1:-}" in
  "") ;;
  --json) json=true ;;
  *) echo "usage: $0 [--json]" >&2; exit 2 ;;
esac

build=build/coverage
jobs=${ZN_JOBS:-$(nproc)}
log=$build/coverage-run.log
mkdir -p "$build"
{
  cmake --preset coverage
  cmake --build --preset coverage -j "$jobs"
} >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

profiles=$PWD/$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
# Every process writes its own profile, the library's children included.
LLVM_PROFILE_FILE="$profiles/%p-%m.profraw" ctest --preset coverage -j "$jobs" >>"$log" 2>&1 ||
  { tail -n 60 "$log" >&2; echo "coverage: a test failed ($log)" >&2; exit 1; }

llvm-profdata-19 merge -sparse "$profiles"/*.profraw -o "$build/tests.profdata" 2>>"$log"
objects=(bin/libznutils.so.1.0.0 bin/zn_unit_tests bin/zn_integration_tests bin/zn_probe
  bin/zn_loader bin/zninfo bin/zn_tools_tests bin/zn_tools_unit_tests bin/zn_backend_tests)
arguments=("$build/${objects[0]}")
for object in "${objects[@]:1}"; do arguments+=(-object "$build/$object"); done
# The build names its sources by ZN_SOURCE_PATH (reproducible builds).
mapped=$(sed -n 's/^set(ZN_SOURCE_PATH \([^ )]*\)).*/\1/p' CMakeLists.txt)
llvm-cov-19 export -format=lcov -instr-profile="$build/tests.profdata" "${arguments[@]}" \
  >"$build/tests.lcov" 2>>"$log"

python3 - "$PWD" "$build/tests.lcov" "$json" "${mapped:-$PWD}" <<'EOF'
import json, os, re, sys

root, lcov, as_json, mapped = sys.argv[1], sys.argv[2], sys.argv[3] == "true", sys.argv[4]
MARKER = re.compile(r"//\s*not covered:\s*\S")

def folder_of(path):
    parts = path.split("/")
    if parts[0] == "src":
        if parts[1] == "platform" and len(parts) > 3:
            return "/".join(parts[:3])  # src/platform/posix, src/platform/win32
        return "/".join(parts[:2])
    if parts[:2] == ["tests", "fake"]:
        return "tests/fake"
    if parts[:2] == ["tools", "zninfo"]:
        return "/".join(parts[:3]) if len(parts) > 3 else "tools/zninfo"
    return None

files = {}  # path -> {"lines": {line: count}, "branches": {(line, id): taken}}
current = None
for raw in open(lcov):
    line = raw.rstrip("\n")
    if line.startswith("SF:"):
        path = line[3:]
        path = os.path.relpath(path, mapped if path.startswith(mapped + "/") else root)
        current = files.setdefault(path, {"lines": {}, "branches": {}})
    elif line.startswith("DA:") and current is not None:
        number, count = line[3:].split(",")[:2]
        number = int(number)
        current["lines"][number] = max(current["lines"].get(number, 0), int(count))
    elif line.startswith("BRDA:") and current is not None:
        number, block, branch, taken = line[5:].split(",")
        key = (int(number), block, branch)
        run = taken not in ("-", "0")
        current["branches"][key] = current["branches"].get(key, False) or run

table, missed = {}, []
for path, data in sorted(files.items()):
    folder = folder_of(path)
    if folder is None:
        continue
    entry = table.setdefault(folder, {"lines": [0, 0], "branches": [0, 0]})
    entry["lines"][0] += sum(1 for c in data["lines"].values() if c > 0)
    entry["lines"][1] += len(data["lines"])
    entry["branches"][0] += sum(1 for run in data["branches"].values() if run)
    entry["branches"][1] += len(data["branches"])
    if not path.startswith("src/") or path.startswith("src/platform/"):
        continue
    source = open(os.path.join(root, path), encoding="utf-8").read().split("\n")
    def exempt(number):
        if not 0 < number <= len(source):
            return False
        above = source[number - 2].strip() if number > 1 else ""
        return MARKER.search(source[number - 1]) or (
            above.startswith("//") and MARKER.search(above))
    for number, count in sorted(data["lines"].items()):
        if count == 0 and not exempt(number):
            missed.append(f"{path}:{number}: line not run")
    for (number, block, branch), run in sorted(data["branches"].items()):
        if not run and not exempt(number):
            missed.append(f"{path}:{number}: branch {block}.{branch} not taken")

if as_json:
    print(json.dumps(table, sort_keys=True))
else:
    def cell(pair):
        covered, total = pair
        share = 100.0 * covered / total if total else 100.0
        return f"{covered:>5}/{total:<5} {share:5.1f}%"
    print(f"{'folder':<24} {'lines':>18} {'branches':>18}")
    for folder in sorted(table):
        entry = table[folder]
        print(f"{folder:<24} {cell(entry['lines']):>18} {cell(entry['branches']):>18}")
    print("(src/platform/win32: its portable headers only; platform_win32.cpp is not measured)")
for miss in missed:
    print(f"coverage: {miss}", file=sys.stderr)
sys.exit(1 if missed else 0)
EOF
