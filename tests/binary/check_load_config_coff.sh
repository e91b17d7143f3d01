#!/bin/sh
# What ships is hardened as Visual C++ builds it: a load configuration that
# names the stack cookie (for the loader to set it at every load) and
# Control Flow Guard, checked calls with the image's table of their targets.
# usage: check_load_config_coff.sh LLVM_READOBJ IMAGE...
set -eu
readobj=$1
shift
status=0
for image in "$@"; do
  name=${image##*/}
  info=$("$readobj" --file-headers --coff-load-config "$image")
  field() { echo "$info" | sed -n "s/^ *$1: //p"; }
  cookie=$(field SecurityCookie)
  functions=$(field GuardCFFunctionCount)
  echo "$name: SecurityCookie ${cookie:-none}, GuardCFFunctionCount ${functions:-none}"
  if [ -z "$cookie" ] || [ "$cookie" = "0x0" ]; then
    echo "$name: no load configuration with the stack cookie's address" >&2
    status=1
  fi
  for flag in IMAGE_DLL_CHARACTERISTICS_GUARD_CF CF_INSTRUMENTED CF_FUNCTION_TABLE_PRESENT; do
    if ! echo "$info" | grep -q "^ *$flag "; then
      echo "$name: no $flag" >&2
      status=1
    fi
  done
  if [ -z "$functions" ] || [ "$functions" -eq 0 ]; then
    echo "$name: an empty table of call targets" >&2
    status=1
  fi
done
exit $status
