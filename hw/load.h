// Libraries and programs by full path. The suite loads its own DLLs and the outside libraries that lie beside
// its programs from the folder of the module that loads them, and system DLLs from the system folder: never by
// a bare name, which the current folder or PATH could answer with a file of someone else's.
#pragma once
#include <windows.h>

namespace hw {

// The module whose code calls this: the program or the DLL the calling code is linked into.
HMODULE ThisModule();

// folder of module (null: the running program) + "\" + name into path; false when it does not fit.
bool PathBeside(HMODULE module, const char* name, char* path, DWORD size);
// The system folder + "\" + name into path; false when it does not fit.
bool SystemPath(const char* name, char* path, DWORD size);

// name from the folder of module (null: the running program's folder); null when it is not there.
HMODULE LoadBeside(HMODULE module, const char* name);
// A system DLL from the system folder.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace hw
