// The outside archiver, Rar.exe beside the program (tests may name another in the shell seam): the archive a
// folder is packed into, and the pack and unpack runs.
#pragma once

#include <string>

// The archive a backup folder is packed into: the folder's path and ".bac".
std::wstring ArchiveOf(const std::wstring& folder);

// Packs folder into archive, or unpacks archive into folder: true when the archiver was started, has ended and
// reported success (false, and nothing started, when its parameters would pass 399 characters).
bool PackFolder(const std::wstring& archive, const std::wstring& folder);
bool UnpackArchive(const std::wstring& archive, const std::wstring& folder);
