#!/bin/sh
# The loader turns thread notifications off only for a module without a TLS
# directory: the MSVC-ABI DLL must have none (a thread-safe local static or
# a thread_local would give it one).
# usage: check_no_tls_coff.sh LLVM_READOBJ DLL
set -eu
readobj=$1 library=$2
headers=$("$readobj" --file-headers "$library")
rva=$(echo "$headers" | sed -n 's/^ *TLSTableRVA: //p')
size=$(echo "$headers" | sed -n 's/^ *TLSTableSize: //p')
echo "TLS directory (address size): $rva $size"
if [ -z "$rva" ]; then
  echo "no TLS entry in the data directories" >&2
  exit 1
fi
if [ "$rva" != "0x0" ] || [ "$size" != "0x0" ]; then
  echo "the DLL has a TLS directory: one of its objects has a guarded local static" \
       "(_Init_thread_header) or a thread_local (_tls_index)" >&2
  exit 1
fi
