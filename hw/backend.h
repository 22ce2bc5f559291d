// What a back end of the hardware seam implements (see hw.h). The bench's OrvBench.dll exports one
// through OrvBench_Backend(); the real one is plain Win32.
#pragma once
#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>

namespace hw {

class Backend {
public:
    virtual HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                               DWORD flags, HANDLE templ) = 0;
    virtual BOOL CloseHandle(HANDLE h) = 0;
    virtual BOOL DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                                 LPDWORD returned, LPOVERLAPPED ov) = 0;
    virtual UINT GetDriveTypeA(LPCSTR root) = 0;
    virtual HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags) = 0;
    virtual BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClass,
                                             DWORD index, PSP_DEVICE_INTERFACE_DATA data) = 0;
    virtual BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                                  PDWORD required, PSP_DEVINFO_DATA device) = 0;
    virtual BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) = 0;
    virtual BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size,
                                     PDWORD returned) = 0;
    virtual void Sleep(DWORD ms) = 0;
    virtual CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST devInst, ULONG flags) = 0;
    virtual CONFIGRET CM_Request_Device_EjectA(DEVINST devInst, PPNP_VETO_TYPE vetoType, LPSTR vetoName,
                                               ULONG nameLength, ULONG flags) = 0;
    virtual BOOL GetDiskFreeSpaceExA(LPCSTR root, PULARGE_INTEGER available, PULARGE_INTEGER total,
                                     PULARGE_INTEGER free) = 0;
    virtual BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                                   LPDWORD freeClusters, LPDWORD totalClusters) = 0;
    virtual BOOLEAN RtlGenRandom(PVOID buffer, ULONG length) = 0;

protected:
    ~Backend() = default;
};

// The system's generator, as the real back end calls it (hw.h); the bench's back end calls it as well.
BOOLEAN SystemRandom(PVOID buffer, ULONG length);

// The bench's library, which the seam looks for beside the running program, and its entry: the bench's back
// end, or null when no bench state is named (then the calls go to Windows).
constexpr const wchar_t* kBenchLibrary = L"OrvBench.dll";
constexpr const char* kBenchEntry = "OrvBench_Backend";
typedef Backend*(__cdecl* BenchEntry)();

}  // namespace hw
