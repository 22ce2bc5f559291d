// The hardware seam: every hardware-facing Windows call of the suite's own code goes through here.
//
// Each function has the signature of the Win32 call it stands for. By default it is that call.
// When the bench's OrvBench.dll lies beside the running program (a bench folder; the installed suite has
// none) and names a bench state, the calls go to the simulated enclosure instead; nothing else changes
// between the two.
#pragma once
#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>

namespace hw {

// Device handles: physical drives, CD-ROMs, volumes, USB hubs.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                   DWORD flags, HANDLE templ);
BOOL CloseHandle(HANDLE h);
BOOL DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     LPOVERLAPPED ov);

// Device interfaces by class (USB hubs and the like): SetupAPI enumeration.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClass, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data);
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize, PDWORD required,
                                      PSP_DEVINFO_DATA device);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// Device nodes: status and safe removal (the configuration manager).
CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST devInst, ULONG flags);
CONFIGRET CM_Request_Device_EjectA(DEVINST devInst, PPNP_VETO_TYPE vetoType, LPSTR vetoName, ULONG nameLength,
                                   ULONG flags);

// Drive letters of the enclosure's volumes.
UINT GetDriveTypeA(LPCSTR root);
// A volume's size by its root ("F:\\"). GetDiskFreeSpaceExA is looked up by name in kernel32.dll; where
// the system lacks it, the call fails with ERROR_CALL_NOT_IMPLEMENTED and GetDiskFreeSpaceA is the way.
BOOL GetDiskFreeSpaceExA(LPCSTR root, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER free);
BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters);

// The process token's groups (the administrator check asks for TokenGroups). On the bench, when it plays
// a standard user, the list lacks BUILTIN\Administrators.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size, PDWORD returned);

// The system's cryptographic random generator (advapi32's RtlGenRandom, exported as SystemFunction036): length
// random bytes into buffer; FALSE when the generator cannot be had or fails. It is looked up when called, as
// Windows 98 and 2000 lack it; there the base cryptographic provider's CryptGenRandom serves. Never a weaker
// source: a caller that gets FALSE has no key material. On the bench the bytes come from the same generator,
// and the bench can make it fail.
BOOLEAN RtlGenRandom(PVOID buffer, ULONG length);

// The waits the device protocol prescribes (one second after a password command and the like).
// On the bench they are divided by its time scale; the requested milliseconds are logged.
void Sleep(DWORD ms);

// True when the calls go to the bench.
bool OnBench();

}  // namespace hw
