// symbolic_link_system.h - the system functions of the start-up code's
// msvcp140 functions (msvcp140_gaps_system.h) as a Windows volume answers
// them for symbolic links, which Wine cannot make: a program that links
// symbolic_link_system.cpp gets these in place of kernel32's.

#pragma once

#include <filesystem>

namespace zn_test {

// While it lives, `link`, an existing file or folder (the link's own entry),
// is a symbolic link to `target`, as NTFS holds one made by
// CreateSymbolicLinkW: its own attributes carry FILE_ATTRIBUTE_REPARSE_POINT
// (and FILE_ATTRIBUTE_DIRECTORY where the link is a folder's: made with
// SYMBOLIC_LINK_FLAG_DIRECTORY), it is opened as the target unless opened
// with FILE_FLAG_OPEN_REPARSE_POINT, and its tag is IO_REPARSE_TAG_SYMLINK.
class ScopedSymbolicLink {
 public:
  ScopedSymbolicLink(const std::filesystem::path& link, const std::filesystem::path& target);
  ~ScopedSymbolicLink();
  ScopedSymbolicLink(const ScopedSymbolicLink&) = delete;
  ScopedSymbolicLink& operator=(const ScopedSymbolicLink&) = delete;
};

}  // namespace zn_test
