// Paths and folders as the backup program's file work needs them: long paths, comparing two spellings of a
// place, making the folders of a path, the removal of trees, the temporary folder and the kind of a volume.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

// A path as the wide file functions take it: paths that do not fit MAX_PATH get the "\\?\" prefix, which
// lifts the limit to 32,767 units (the path must be absolute, as the engine's paths are).
std::wstring LongPath(const std::wstring& path);

// Whether path names its drive or share ("C:\...", "\\server\share\...") rather than a place relative to the
// current folder or drive.
bool IsWholePath(const wchar_t* path);

// Whether a part of path (between '\' or '/') is made of dots alone (".", ".."): such a path may lead elsewhere
// than its parts say.
bool HasDotParts(const wchar_t* path);

// Whether path lies inside folder (below it, not folder itself), both spelt out in full: C:\tmp\unpack2 is not
// inside C:\tmp\unpack, and C:\tmp\unpack\..\x is not either.
bool IsInside(const std::wstring& path, const std::wstring& folder);

// The path without its trailing backslashes.
std::wstring WithoutTrailingBackslashes(std::wstring path);

// The last part of a path: what follows its last backslash (the whole path when it has none).
std::wstring LastPart(const std::wstring& path);

// The path with "." and ".." resolved and without trailing backslashes (drive roots keep theirs), for
// comparing two spellings of one place without regard to case.
std::wstring ComparablePath(const std::wstring& path);

// Whether path is a folder (or a link to one).
bool IsFolder(const std::wstring& path);

// Creates every missing folder of path up to its last backslash. A folder that cannot be made is told to
// failed with its error, and the walk goes on.
void CreateFoldersOf(const std::wstring& path, const std::function<void(DWORD error)>& failed);

// Removes path: a file, or a folder with everything in it. A link or junction, at path or anywhere below it,
// is removed as a link and never entered: what it points at stays. True when nothing is left.
bool RemoveTree(const std::wstring& path);

// Gives the file at path (as the wide file functions take it) the creation, last-access and last-write times and
// the attributes that found holds, on one handle where the system lets it (a copy takes its source's times and
// attributes so with one open, not two); false when they could not be set.
bool StampLike(const std::wstring& path, const WIN32_FIND_DATAW& found);

// The user's folder for temporary files (without a trailing backslash).
std::wstring TempFolder();

// Whether the volume that holds path keeps file times in steps of 2 seconds (FAT).
bool FatVolume(const wchar_t* path);
