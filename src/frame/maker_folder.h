// maker_folder.h - paths below the maker folder.
//
// The settings file and the log folder both live in the maker folder,
// "<per-user app-data folder>\Tessarin2". Paths are built in fixed 1024-byte
// buffers; a path that would not fit is refused rather than cut, so that a
// long app-data folder can never make the library touch another file.

#ifndef ZNUTILS_FRAME_MAKER_FOLDER_H
#define ZNUTILS_FRAME_MAKER_FOLDER_H

#include <stddef.h>

namespace zn::frame {

inline constexpr size_t kPathBufferSize = 1024;
inline constexpr const char kMakerFolderName[] = "Tessarin2";

// Writes the maker folder into `buffer`. When the app-data folder cannot be
// determined it stays empty, and the maker folder is "\Tessarin2" on the
// current drive. False (buffer emptied) when the app-data folder or the
// result would not fit.
bool GetMakerFolder(char (&buffer)[kPathBufferSize]);

// Writes "<folder><separator><name>" into `buffer`. False (buffer emptied)
// when it would not fit.
bool JoinPath(char (&buffer)[kPathBufferSize], const char* folder, const char* name);

}  // namespace zn::frame

#endif  // ZNUTILS_FRAME_MAKER_FOLDER_H
