/*
 * Routes each call of the hardware seam to one back end, chosen once on first use. The bench's
 * back end is used when its library lies beside the running program and hands one out; otherwise a
 * Win32 back end calls Windows. The free functions at the end only forward to Api(), so whichever
 * seam call comes first makes the choice, OnBench included. The Win32 back end calls some
 * functions directly and finds the rest by name, returning each Win32 call's own failure value
 * when one is missing. SystemRandom serves both back ends and falls back to the cryptographic
 * provider where the system generator is absent.
 */
#include "hw.h"
#include "backend.h"
#include "load.h"

#include <wincrypt.h>

#include <cstdio>

namespace hw {
namespace {

// The SetupAPI, configuration-manager, token and random functions are found by name (SystemProc, load.h). The
// seam is linked into the button monitor too, which must load on Windows 9x: there the SetupAPI and
// configuration-manager functions live in other DLLs than on NT, or not at all, and advapi32 has no token
// functions. Nothing of these is imported; a call finds its function when it is made and fails cleanly where
// the system lacks it.
template <typename Fn>
Fn SystemProcOrFail(const char* dll, const char* name)
{
    // ERROR_CALL_NOT_IMPLEMENTED is left for GetLastError, so the caller sees why the FALSE or
    // invalid handle that follows came back.
    Fn fn = SystemProc<Fn>(dll, name);
    if (!fn)
        ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return fn;
}

// Each override is the Win32 call of the same name. CreateFileA, CloseHandle, DeviceIoControl,
// GetDriveTypeA, Sleep and GetDiskFreeSpaceA are called directly; the others are resolved by name
// on every call.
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
        auto fn = SystemProcOrFail<HDEVINFO(WINAPI*)(const GUID*, PCSTR, HWND, DWORD)>("setupapi.dll",
                                                                                      "SetupDiGetClassDevsA");
        // INVALID_HANDLE_VALUE is what SetupDiGetClassDevsA itself returns on failure, so callers
        // test one value either way.
        return fn ? fn(classGuid, enumerator, parent, flags) : INVALID_HANDLE_VALUE;
    }
    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA device, const GUID* interfaceClass, DWORD index,
                                     PSP_DEVICE_INTERFACE_DATA data) override
    {
        auto fn = SystemProcOrFail<BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD,
                                                 PSP_DEVICE_INTERFACE_DATA)>("setupapi.dll",
                                                                             "SetupDiEnumDeviceInterfaces");
        return fn ? fn(set, device, interfaceClass, index, data) : FALSE;
    }
    BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                          PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize, PDWORD required,
                                          PSP_DEVINFO_DATA device) override
    {
        auto fn = SystemProcOrFail<BOOL(WINAPI*)(HDEVINFO, PSP_DEVICE_INTERFACE_DATA, PSP_DEVICE_INTERFACE_DETAIL_DATA_A,
                                                 DWORD, PDWORD, PSP_DEVINFO_DATA)>("setupapi.dll",
                                                                                   "SetupDiGetDeviceInterfaceDetailA");
        return fn ? fn(set, data, detail, detailSize, required, device) : FALSE;
    }
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override
    {
        auto fn = SystemProcOrFail<BOOL(WINAPI*)(HDEVINFO)>("setupapi.dll", "SetupDiDestroyDeviceInfoList");
        return fn ? fn(set) : FALSE;
    }
    BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size,
                             PDWORD returned) override
    {
        auto fn = SystemProcOrFail<BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD)>(
            "advapi32.dll", "GetTokenInformation");
        return fn ? fn(token, infoClass, info, size, returned) : FALSE;
    }
    void Sleep(DWORD ms) override { ::Sleep(ms); }
    // The configuration manager is cfgmgr32.dll on both families (on NT it forwards to setupapi.dll).
    CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST devInst, ULONG flags) override
    {
        // This uses plain SystemProc because a configuration-manager call reports through its
        // CONFIGRET, so a missing function gives CR_CALL_NOT_IMPLEMENTED rather than a last error.
        auto fn = SystemProc<CONFIGRET(WINAPI*)(PULONG, PULONG, DEVINST, ULONG)>("cfgmgr32.dll",
                                                                                 "CM_Get_DevNode_Status");
        return fn ? fn(status, problem, devInst, flags) : CR_CALL_NOT_IMPLEMENTED;
    }
    CONFIGRET CM_Request_Device_EjectA(DEVINST devInst, PPNP_VETO_TYPE vetoType, LPSTR vetoName, ULONG nameLength,
                                       ULONG flags) override
    {
        auto fn = SystemProc<CONFIGRET(WINAPI*)(DEVINST, PPNP_VETO_TYPE, LPSTR, ULONG, ULONG)>(
            "cfgmgr32.dll", "CM_Request_Device_EjectA");
        return fn ? fn(devInst, vetoType, vetoName, nameLength, flags) : CR_CALL_NOT_IMPLEMENTED;
    }
    BOOL GetDiskFreeSpaceExA(LPCSTR root, PULARGE_INTEGER available, PULARGE_INTEGER total,
                             PULARGE_INTEGER free) override
    {
        // Windows 95 before OSR2 lacks it.
        auto fn = SystemProcOrFail<BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER)>(
            "kernel32.dll", "GetDiskFreeSpaceExA");
        return fn ? fn(root, available, total, free) : FALSE;
    }
    BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                           LPDWORD totalClusters) override
    {
        return ::GetDiskFreeSpaceA(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
    }
    // This is the same generator as the free SystemRandom below; the plain back end adds nothing
    // of its own.
    BOOLEAN RtlGenRandom(PVOID buffer, ULONG length) override { return SystemRandom(buffer, length); }
};

Backend& Plain()
{
    // A function-local static, built on first use, so Plain() always hands out one address that
    // OnBench can compare against.
    static Win32Backend win32;
    return win32;
}

// The bench is chosen by its library lying beside the running program, which only a bench folder has: every
// module of the process (the program and its DLLs) finds the same file there, and nothing outside the
// program's own folder can supply it. The bench itself says whether a bench state is named; a bench that lies
// there but cannot be loaded ends the process with the reason, so that real hardware is never reached by
// mistake.
Backend* Select()
{
    // A null module names the running program's file, so the library is looked for in the
    // program's folder whichever DLL asks.
    const std::wstring path = PathBeside(nullptr, kBenchLibrary);
    // With no path, or no file there, the plain back end is used without loading anything.
    if (path.empty() || FileAttributesAt(path) == INVALID_FILE_ATTRIBUTES)
        return &Plain();
    HMODULE lib = LoadLibraryAt(path);
    // A library that loads but lacks the entry counts as one that cannot be loaded.
    BenchEntry entry = lib ? reinterpret_cast<BenchEntry>(::GetProcAddress(lib, kBenchEntry)) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "%ls lies beside the program but could not be loaded\n", kBenchLibrary);
        // Flushed before ExitProcess so the reason reaches stderr; exit code 3 marks this case.
        std::fflush(stderr);
        ::ExitProcess(3);
    }
    Backend* bench = entry();
    // A null from the entry means the calls go to Windows; the bench library stays loaded all the
    // same.
    return bench ? bench : &Plain();
}

Backend& Api()
{
    // Initialised once, on the first seam call of the process; every later call and OnBench see
    // the same pointer.
    static Backend* const backend = Select();
    return *backend;
}

}  // namespace

// Tried in order: the exported generator, then the provider's. When both are unavailable or fail,
// the result is FALSE and no other source is tried.
BOOLEAN SystemRandom(PVOID buffer, ULONG length)
{
    if (auto gen = SystemProc<BOOLEAN(WINAPI*)(PVOID, ULONG)>("advapi32.dll", "SystemFunction036"))
        return gen(buffer, length);
    // Before Windows XP: the base provider, without any key container.
    auto acquire = SystemProc<BOOL(WINAPI*)(HCRYPTPROV*, LPCSTR, LPCSTR, DWORD, DWORD)>("advapi32.dll",
                                                                                     "CryptAcquireContextA");
    auto generate = SystemProc<BOOL(WINAPI*)(HCRYPTPROV, DWORD, BYTE*)>("advapi32.dll", "CryptGenRandom");
    auto release = SystemProc<BOOL(WINAPI*)(HCRYPTPROV, DWORD)>("advapi32.dll", "CryptReleaseContext");
    HCRYPTPROV provider;
    // All three provider functions must be found before a context is acquired, so an acquired
    // context can always be released.
    if (!acquire || !generate || !release ||
        !acquire(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    BOOL ok = generate(provider, length, static_cast<BYTE*>(buffer));
    // Released whether or not generation succeeded.
    release(provider, 0);
    // Turned into TRUE or FALSE because a nonzero BOOL cast straight to the one-byte BOOLEAN could
    // read as zero.
    return ok ? TRUE : FALSE;
}

// Same signature and failure values as the Win32 call, so callers need not know which back end
// answered.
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
// Passes the requested milliseconds unchanged; the chosen back end decides how long to wait.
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
BOOLEAN RtlGenRandom(PVOID buffer, ULONG length) { return Api().RtlGenRandom(buffer, length); }
// Compares with the plain back end's address, so a bench whose entry returned null counts as not
// on the bench; calling it also makes the choice if none was made yet.
bool OnBench() { return &Api() != &Plain(); }

}  // namespace hw
