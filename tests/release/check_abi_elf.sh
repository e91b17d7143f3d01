#!/bin/sh
# The .so's ABI against the one kept in the repository (abidw's XML).
#
#   check_abi_elf.sh BASELINE LIBRARY HEADERS_DIR
#
# An incompatible change (a removed or changed function or variable, a
# record whose size or layout changed) fails and abidiff says which; it
# needs a new major version, which changes the SONAME, and a new baseline.
# A compatible addition (a new export) passes, saying so; the minor
# version goes up with it, and the baseline is renewed when it is released:
#   abidw --no-corpus-path --no-comp-dir-path --short-locs --headers-dir include \
#     --drop-private-types --out-file tests/release/abi/libznutils.so.abi \
#     build/release/bin/libznutils.so.X.Y.Z
set -u
baseline=$1 library=$2 headers=$3
report=$(abidiff --headers-dir2 "$headers" "$baseline" "$library" 2>&1)
status=$?
echo "$report"
# abidiff's status is a bit mask: 1 error, 2 usage, 4 an ABI change,
# 8 an incompatible one.
if [ $((status & 3)) -ne 0 ]; then
  echo "FAILED: abidiff could not compare (status $status)"
  exit 1
elif [ $((status & 8)) -ne 0 ]; then
  echo "FAILED: an incompatible ABI change: it needs a new major version (a new SONAME)" \
       "and a new baseline"
  exit 1
elif [ $((status & 4)) -ne 0 ]; then
  echo "a compatible ABI change (an addition): a new minor version; the baseline" \
       "is renewed when it is released"
else
  echo "the ABI is the baseline's"
fi
