#!/bin/sh
# The MSVC-ABI DLL runs on the runtime its modules use: the UCRT
# (ucrtbase.dll or its api-ms-win-crt sets) and the Visual C++ runtime
# (vcruntime140, msvcp140), besides kernel32 and shell32; never msvcrt.dll,
# whose heap and formatter are another runtime's, nor a GNU runtime DLL.
# usage: check_imports_coff.sh LLVM_READOBJ DLL
set -eu
readobj=$1 library=$2
imports=$("$readobj" --coff-imports "$library" | sed -n 's/^ *Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $imports
runtime=0
for dll in $imports; do
  case "$dll" in
    kernel32.dll|shell32.dll|vcruntime140.dll|vcruntime140_1.dll|msvcp140.dll) ;;
    ucrtbase.dll|api-ms-win-crt-*) runtime=1 ;;
    *) echo "unexpected import: $dll" >&2; exit 1 ;;
  esac
done
if [ "$runtime" -ne 1 ]; then
  echo "the DLL imports no UCRT" >&2
  exit 1
fi
