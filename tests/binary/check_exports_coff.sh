#!/bin/sh
# The DLL exports exactly what a module compiled by the same compiler
# imports from it when it binds every declaration of znutils.h, each by
# name: the decorated names are the interface, so nothing may be missing or
# extra, and nothing is exported by ordinal alone.
# usage: check_exports_coff.sh LLVM_READOBJ DLL CLIENT_EXE
set -eu
readobj=$1 library=$2 client=$3
exports=$(mktemp) imports=$(mktemp)
trap 'rm -f "$exports" "$imports"' EXIT
# Every export entry: its ordinal and, when it has one, its name.
"$readobj" --coff-exports "$library" | awk '
  /^Export \{/ { name = ""; inside = 1; next }
  inside && /^ *Name:/ { sub(/^ *Name: */, ""); name = $0; next }
  inside && /^\}/ { print (name == "" ? "(by ordinal alone)" : name); inside = 0 }' |
  sort > "$exports"
# The client's imports from the DLL.
dll=$(basename "$library")
"$readobj" --coff-imports "$client" | awk -v dll="$dll" '
  /^ *Name: / { sub(/^ *Name: */, ""); current = tolower($0); next }
  /^ *Symbol: / && current == tolower(dll) { sub(/^ *Symbol: */, ""); sub(/ \([0-9]+\)$/, ""); print }' |
  sort > "$imports"
if [ ! -s "$imports" ]; then
  echo "$client imports nothing from $dll" >&2
  exit 1
fi
if ! diff -u "$imports" "$exports"; then
  echo "exports of $library differ from what $client imports (- imported, + exported)" >&2
  exit 1
fi
echo "exports match the client's imports: $(wc -l < "$exports") names"
sed -n '1,3p' "$exports"
