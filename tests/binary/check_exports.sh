#!/bin/sh
# Compares the library's exported symbols with the checked-in list: the
# decorated names are the interface, so nothing may be missing or extra.
# usage: check_exports.sh OBJDUMP LIBRARY EXPECTED
set -eu
objdump=$1 library=$2 expected=$3
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
case "$library" in
  *.dll)
    # The "[Ordinal/Name Pointer] Table" lists every export by name.
    "$objdump" -p "$library" |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
      sed -n 's/^[[:space:]]*\[ *[0-9][0-9]*\] \(.*\)$/\1/p' | sort > "$actual"
    # No export by ordinal alone: every address-table entry has a name.
    entries=$("$objdump" -p "$library" | sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-f]*\)$/\1/p' | head -1)
    names=$("$objdump" -p "$library" | sed -n 's/^[[:space:]]*\[Name Pointer\/Ordinal\] Table[[:space:]]*\([0-9a-f]*\)$/\1/p' | head -1)
    if [ -z "$entries" ] || [ -z "$names" ]; then
      echo "no export tables found in $library" >&2
      exit 1
    fi
    if [ "$entries" != "$names" ]; then
      echo "export address table has $entries entries but $names names" >&2
      exit 1
    fi
    ;;
  *)
    "$objdump" -T "$library" | awk '$2 == "g" && $4 != "*UND*" {print $NF}' | sort > "$actual"
    ;;
esac
if ! diff -u "$expected" "$actual"; then
  echo "exports of $library differ from $expected" >&2
  exit 1
fi
echo "exports match: $(wc -l < "$actual") names"
