// maker_folder.h - the maker folder and the library's paths below it.
//
// The settings file and the log folder both live in the maker folder,
// "<per-user app-data folder>\Tessarin2". Paths are built in fixed 1024-byte
// buffers; a path that would not fit is refused rather than cut, so that a
// long app-data folder can never make the library touch another file. The
// library and zninfo both work their paths out here.

#ifndef ZNUTILS_PATHS_MAKER_FOLDER_H
#define ZNUTILS_PATHS_MAKER_FOLDER_H

#include <stddef.h>

namespace zn::paths {

inline constexpr size_t kPathBufferSize = 1024;
inline constexpr const char kMakerFolderName[] = "Tessarin2";
inline constexpr const char kSettingsFileName[] = "debug.txt";
inline constexpr const char kLogFolderName[] = "gpu_bug";

// Writes the maker folder into `buffer`. When the app-data folder cannot be
// determined it stays empty, and the maker folder is "\Tessarin2" on the
// current drive. False (buffer emptied) when the app-data folder or the
// result would not fit.
bool GetMakerFolder(char (&buffer)[kPathBufferSize]);

// Writes "<folder><separator><name>" into `buffer`. False (buffer emptied)
// when it would not fit.
bool JoinPath(char (&buffer)[kPathBufferSize], const char* folder, const char* name);

// The path of the settings file, "<maker folder>\debug.txt"; false (buffer
// emptied) when it would not fit.
bool GetSettingsFilePath(char (&buffer)[kPathBufferSize]);

// The log folder, "<maker folder>\gpu_bug"; false (buffer emptied) when it
// would not fit. The maker folder is never made: without it the log has no
// place and stays silent.
bool GetLogFolder(char (&buffer)[kPathBufferSize]);

}  // namespace zn::paths

#endif  // ZNUTILS_PATHS_MAKER_FOLDER_H
