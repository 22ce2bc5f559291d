// The outside archiver, Rar.exe beside the program (tests may name another in the shell seam): the archive a
// folder is packed into, and the pack and unpack runs. A run may take a working folder, the archiver's current
// folder, to which the places on its command line are relative: the line holds at most kArchiverLineUnits,
// and a folder packed under a relative name keeps that name inside the archive.
#pragma once

#include <string>

enum {
    // The longest parameter line the archiver is given.
    kArchiverLineUnits = 399,
    // The longest path of a folder a program can be started in (the system's limit for a current folder).
    kWorkingFolderUnits = 258,
};

enum class ArchiverResult {
    Done,        // the archiver ran and reported success
    Failed,      // it ran and reported a failure
    NotStarted,  // it could not be started
    TooLong,     // its parameter line would pass kArchiverLineUnits: nothing was started
};

// The archive a backup folder is packed into: the folder's path and ".bac".
std::wstring ArchiveOf(const std::wstring& folder);

// The name a folder has inside an archive when it is packed by its whole path: the path less its drive ("E:",
// or the backslashes in front of a share's server).
std::wstring NameInArchive(const std::wstring& path);

// The parameter lines of a pack of the folder name into archive, both relative to the working folder (the
// folder keeps name inside the archive), and of an unpack of archive into folder. Checked against
// kArchiverLineUnits by the runs.
std::wstring PackParameters(const std::wstring& archive, const std::wstring& name);
std::wstring UnpackParameters(const std::wstring& archive, const std::wstring& folder);

// Packs the folder name below working into archive (a name in working); working is the archiver's current
// folder and must not pass kWorkingFolderUnits.
ArchiverResult PackFolder(const std::wstring& working, const std::wstring& archive, const std::wstring& name);
// Unpacks archive (a whole path) into folder (made the archiver's current folder where it is short enough, so
// that the line holds the archive's path and little more).
ArchiverResult UnpackArchive(const std::wstring& archive, const std::wstring& folder);

// The archiver that is started (for messages).
std::wstring ArchiverPath();
