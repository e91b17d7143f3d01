#!/bin/sh
# The loader turns thread notifications off only for a module without a TLS
# directory, and a TLS callback linked into a module without one never runs:
# the DLL must have neither, nor emulated TLS (whose clean-up is such a
# callback).
# usage: check_no_tls.sh OBJDUMP NM LIBRARY
set -eu
objdump=$1 nm=$2 library=$3
directory=$("$objdump" -p "$library" | sed -n 's/^Entry 9 \([0-9a-fA-F]*\) \([0-9a-fA-F]*\) Thread Storage Directory.*/\1 \2/p')
echo "TLS directory (address size): $directory"
case "$directory" in
  "") echo "no TLS entry in the data directories" >&2; exit 1 ;;
  *[1-9a-fA-F]*) echo "the DLL has a TLS directory" >&2; exit 1 ;;
esac
table=$("$nm" "$library")
case "$table" in
  *__dyn_tls_init_callback*) ;;
  *) echo "the DLL has no symbol table to check" >&2; exit 1 ;;
esac
symbols=$(echo "$table" | awk '$3 ~ /^(__xl_[a-z]|_tls_used$|__emutls_get_address$|__dyn_tls_init$)/ {print $3}')
if [ -n "$symbols" ]; then
  echo "TLS pieces linked into the DLL:" $symbols >&2
  exit 1
fi
