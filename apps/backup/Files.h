// Paths and the program's own files: long paths, the removal of trees, and the files and folders the program
// makes for its work (passing copies, archives being made, unpacked archives). Each of those carries the
// user's mark in its name, a value made at random for this user's OrvBackup: no file of the user's has it, so
// the program never takes one of its own for data, and a later run knows what a killed one left.
#pragma once
#include <windows.h>

#include <string>

// A path as the wide file functions take it: paths that do not fit MAX_PATH get the "\\?\" prefix, which
// lifts the limit to 32,767 units (the path must be absolute, as the engine's paths are).
std::wstring LongPath(const std::wstring& path);

// Whether path names its drive or share ("C:\...", "\\server\share\...") rather than a place relative to the
// current folder or drive.
bool IsWholePath(const wchar_t* path);

// The path with "." and ".." resolved and without trailing backslashes (drive roots keep theirs), for
// comparing two spellings of one place without regard to case.
std::wstring ComparablePath(const std::wstring& path);

// Removes path: a file, or a folder with everything in it. A link or junction, at path or anywhere below it,
// is removed as a link and never entered: what it points at stays. True when nothing is left.
bool RemoveTree(const std::wstring& path);

// The user's mark: "~orv" and 16 hex digits, made once at random and kept in the user's part of the registry.
const std::wstring& OwnMark();
// Whether a file or folder name carries the mark: the program made it.
bool IsOwnName(const wchar_t* name);

// The name a file is written under beside destination until it is whole: destination's name (cut where it
// must be, so that the result fits wherever destination's own name fits) and the mark with a number that no
// other passing name of any process has.
std::wstring PartialName(const std::wstring& destination);

// Creates a new, empty folder of the program's own in parent; its path, or empty when none could be made.
std::wstring NewWorkFolder(const std::wstring& parent);

// The user's folder for temporary files (without a trailing backslash).
std::wstring TempFolder();

// Removes what earlier runs left in folder, and in its subfolders when asked (links are not entered): every
// file and folder whose name carries the mark, except those this process made. Only a run calls it, and only
// one run of the user's is under way at a time (RunJobs): what another process marked then belongs to no run
// that is still going. (What an earlier process of the same id left stays until a later one.)
void RemoveLeftovers(const std::wstring& folder, bool subfolders);

// Whether the volume that holds path keeps file times in steps of 2 seconds (FAT).
bool FatVolume(const wchar_t* path);
