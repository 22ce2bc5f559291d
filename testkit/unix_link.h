// Programs of the host, and links as a Linux user makes them inside the Wine prefix. Wine 8.0 makes no Windows links itself
// (CreateSymbolicLinkW does nothing and says it succeeded; a junction's reparse point is refused with
// ERROR_NOT_SUPPORTED), but it shows a Unix link to a folder as a folder with the reparse-point attribute.
#pragma once
#include <string>

namespace testkit {

// Starts a program of the host by its Unix path (Wine runs it natively) and waits for it; false when it
// could not be started.
bool RunUnixProgram(const char* program, const std::string& arguments);

// The Unix path of a file or folder of the prefix (it need not exist), or "" outside Wine.
std::string UnixPath(const std::wstring& path);

// Makes link a Unix symbolic link to target (a Unix path, absolute or relative to link's folder); true once
// Windows sees it. False outside Wine.
bool MakeUnixLink(const std::wstring& link, const std::string& target);
// Removes the link itself (the Windows functions, under Wine, would act on what it points at).
void RemoveUnixLink(const std::wstring& link);

}  // namespace testkit
