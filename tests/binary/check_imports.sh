#!/bin/sh
# The DLL must run with nothing beside it: every DLL it imports from is a
# Windows system DLL (no libstdc++, libgcc or winpthread runtime DLL).
# usage: check_imports.sh OBJDUMP LIBRARY
set -eu
objdump=$1 library=$2
imports=$("$objdump" -p "$library" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $imports
# A DLL imports at least kernel32: none found means the look-up failed.
[ -n "$imports" ] || { echo "no imports found in $library" >&2; exit 1; }
for dll in $imports; do
  case "$dll" in
    kernel32.dll|shell32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll|api-ms-win-*) ;;
    *) echo "unexpected import: $dll" >&2; exit 1 ;;
  esac
done
