#include "hw.h"
#include "backend.h"

#include <cstdio>
#include <cstdlib>

namespace hw {
namespace {

class Win32Backend final : public Backend {
public:
    HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                       DWORD flags, HANDLE templ) override
    {
        return ::CreateFileA(path, access, share, sa, disposition, flags, templ);
    }
    BOOL CloseHandle(HANDLE h) override { return ::CloseHandle(h); }
    BOOL DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                         LPDWORD returned, LPOVERLAPPED ov) override
    {
        return ::DeviceIoControl(h, code, in, inSize, out, outSize, returned, ov);
    }
    UINT GetDriveTypeA(LPCSTR root) override { return ::GetDriveTypeA(root); }
    HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags) override
    {
        return ::SetupDiGetClassDevsA(classGuid, enumerator, parent, flags);
    }
    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClass, DWORD index,
                                     PSP_DEVICE_INTERFACE_DATA data) override
    {
        return ::SetupDiEnumDeviceInterfaces(set, device, interfaceClass, index, data);
    }
    BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                          PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize, PDWORD required,
                                          PSP_DEVINFO_DATA device) override
    {
        return ::SetupDiGetDeviceInterfaceDetailA(set, data, detail, detailSize, required, device);
    }
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override { return ::SetupDiDestroyDeviceInfoList(set); }
    BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size,
                             PDWORD returned) override
    {
        // Windows 9x has no tokens and its advapi32 lacks the function, so it is found by name (the button
        // monitor, which links this seam, must load there).
        typedef BOOL(WINAPI * Query)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD);
        HMODULE advapi = ::GetModuleHandleA("advapi32.dll");
        if (!advapi)
            advapi = ::LoadLibraryA("advapi32.dll");
        Query query = advapi ? reinterpret_cast<Query>(
                                   reinterpret_cast<void*>(::GetProcAddress(advapi, "GetTokenInformation")))
                             : nullptr;
        if (!query) {
            ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
            return FALSE;
        }
        return query(token, infoClass, info, size, returned);
    }
    void Sleep(DWORD ms) override { ::Sleep(ms); }
    CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST devInst, ULONG flags) override
    {
        return ::CM_Get_DevNode_Status(status, problem, devInst, flags);
    }
    CONFIGRET CM_Request_Device_EjectA(DEVINST devInst, PPNP_VETO_TYPE vetoType, LPSTR vetoName, ULONG nameLength,
                                       ULONG flags) override
    {
        return ::CM_Request_Device_EjectA(devInst, vetoType, vetoName, nameLength, flags);
    }
    BOOL GetDiskFreeSpaceExA(LPCSTR root, PULARGE_INTEGER available, PULARGE_INTEGER total,
                             PULARGE_INTEGER free) override
    {
        // Windows 95 before OSR2 lacks it, so it is found by name.
        typedef BOOL(WINAPI * Ex)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
        HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
        Ex ex = kernel ? reinterpret_cast<Ex>(reinterpret_cast<void*>(::GetProcAddress(kernel, "GetDiskFreeSpaceExA")))
                       : nullptr;
        if (!ex) {
            ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
            return FALSE;
        }
        return ex(root, available, total, free);
    }
    BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                           LPDWORD totalClusters) override
    {
        return ::GetDiskFreeSpaceA(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
    }
};

// The bench is asked for, so the real hardware must never be reached: a bench that
// cannot be loaded ends the process with the reason.
Backend* LoadBench()
{
    HMODULE lib = ::LoadLibraryA(kBenchLibrary);
    BenchEntry entry = lib ? reinterpret_cast<BenchEntry>(::GetProcAddress(lib, kBenchEntry)) : nullptr;
    Backend* bench = entry ? entry() : nullptr;
    if (!bench) {
        std::fprintf(stderr, "%s is set but %s could not be loaded or opened\n", kBenchVariable, kBenchLibrary);
        std::fflush(stderr);
        ::ExitProcess(3);
    }
    return bench;
}

bool BenchNamed()
{
    char path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableA(kBenchVariable, path, sizeof path);
    return n > 0 && n < sizeof path;
}

Backend* Select()
{
    if (BenchNamed())
        return LoadBench();
    static Win32Backend win32;
    return &win32;
}

Backend& Api()
{
    static Backend* const backend = Select();
    return *backend;
}

}  // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                   HANDLE templ)
{
    return Api().CreateFileA(path, access, share, sa, disposition, flags, templ);
}
BOOL CloseHandle(HANDLE h) { return Api().CloseHandle(h); }
BOOL DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                     LPOVERLAPPED ov)
{
    return Api().DeviceIoControl(h, code, in, inSize, out, outSize, returned, ov);
}
UINT GetDriveTypeA(LPCSTR root) { return Api().GetDriveTypeA(root); }
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags)
{
    return Api().SetupDiGetClassDevsA(classGuid, enumerator, parent, flags);
}
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClass, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data)
{
    return Api().SetupDiEnumDeviceInterfaces(set, device, interfaceClass, index, data);
}
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize, PDWORD required,
                                      PSP_DEVINFO_DATA device)
{
    return Api().SetupDiGetDeviceInterfaceDetailA(set, data, detail, detailSize, required, device);
}
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) { return Api().SetupDiDestroyDeviceInfoList(set); }
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size, PDWORD returned)
{
    return Api().GetTokenInformation(token, infoClass, info, size, returned);
}
void Sleep(DWORD ms) { Api().Sleep(ms); }
CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST devInst, ULONG flags)
{
    return Api().CM_Get_DevNode_Status(status, problem, devInst, flags);
}
CONFIGRET CM_Request_Device_EjectA(DEVINST devInst, PPNP_VETO_TYPE vetoType, LPSTR vetoName, ULONG nameLength,
                                   ULONG flags)
{
    return Api().CM_Request_Device_EjectA(devInst, vetoType, vetoName, nameLength, flags);
}
BOOL GetDiskFreeSpaceExA(LPCSTR root, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER free)
{
    return Api().GetDiskFreeSpaceExA(root, available, total, free);
}
BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters)
{
    return Api().GetDiskFreeSpaceA(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
}
bool OnBench() { return BenchNamed(); }

}  // namespace hw
