#!/bin/sh
# relative-source.sh SOURCE_DIR RELATIVE COMPILER ARGS... - runs the compiler
# with each argument that is a path below SOURCE_DIR written relative to the
# build tree (RELATIVE is the source tree as seen from it). clang in MSVC mode
# names the types of an anonymous namespace after a hash of the path of the
# file it compiles, as CMake gives it; relative, that path is the same in
# every checkout, and so are the PDB and the GUID and time stamp derived from
# it.
source_dir=$1 relative=$2
shift 2
compiler=$1
shift
for argument; do
  shift
  case $argument in
    "$source_dir"/*) argument="$relative/${argument#"$source_dir"/}" ;;
  esac
  set -- "$@" "$argument"
done
exec "$compiler" "$@"
