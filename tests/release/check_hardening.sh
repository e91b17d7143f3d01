#!/bin/sh
# Reads the headers of each shipped binary and fails on a missing protection.
#
#   check_hardening.sh elf  LLVM_READOBJ BINARY...   (the .so and zninfo)
#   check_hardening.sh coff LLVM_READOBJ NM BINARY... (the DLL and zninfo.exe)
#
# ELF: Debian's hardening-check (stack protector, _FORTIFY_SOURCE, full RELRO,
# BIND_NOW, PIE for the program); the CPU's control-flow protection is not
# asked for, since every input of a link (the C runtime's objects too) must
# carry it. PE: ASLR with a 64-bit address space (DYNAMIC_BASE,
# HIGH_ENTROPY_VA), DEP (NX_COMPAT); with NM, the stack protector's check
# (mingw-w64's, from the build tree's binary, which keeps its symbols). Both:
# no segment or section that is writable and executable.
set -u
kind=$1 readobj=$2
shift 2
nm=""
if [ "$kind" = coff ]; then nm=$1; shift; [ "$nm" != none ] || nm=""; fi
status=0
fail() { echo "FAILED: $*"; status=1; }

for binary in "$@"; do
  name=$(basename "$binary")
  if [ "$kind" = elf ]; then
    if ! hardening-check --nocfprotection "$binary"; then
      fail "$name: hardening-check"
    fi
    # GNU_STACK included: its flags say whether the stack is executable.
    if readelf -lW "$binary" | grep -E '^ +[A-Z_]+ .* RWE '; then
      fail "$name: a segment is writable and executable"
    fi
  else
    headers=$("$readobj" --file-headers --sections "$binary")
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
      echo "$headers" | grep -q "IMAGE_DLL_CHARACTERISTICS_$flag" || fail "$name: no $flag"
    done
    wx=$(echo "$headers" | awk '/Name: / {name=$2} /IMAGE_SCN_MEM_EXECUTE/ {x[name]=1}
                                /IMAGE_SCN_MEM_WRITE/ {w[name]=1}
                                END {for (n in w) if (n in x) print n}')
    [ -z "$wx" ] || fail "$name: writable and executable sections: $wx"
    if [ -n "$nm" ]; then
      "$nm" "$binary" | grep -q " __stack_chk_fail$" || fail "$name: no stack protector"
    fi
    [ $status -eq 0 ] && echo "$name: DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT, no W+X section${nm:+, stack protector}"
  fi
done
exit $status
