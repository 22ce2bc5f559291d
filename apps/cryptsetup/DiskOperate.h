// CDiskOperate: lays a fresh MBR partition table with one partition over a whole physical disk, so that a
// disk the enclosure presents after set-up can be formatted at once. Exported by OrvCryptSetup.exe.
#pragma once
#include <windows.h>

#include <cstdint>

#ifdef ORVCRYPTSETUP_BUILD
#define ORVCRYPTSETUP_API __declspec(dllexport)
#else
#define ORVCRYPTSETUP_API __declspec(dllimport)
#endif

class ORVCRYPTSETUP_API CDiskOperate {
public:
    CDiskOperate();
    explicit CDiskOperate(const char* path);
    ~CDiskOperate();
    CDiskOperate& operator=(const CDiskOperate& other);

    // One partition (type 7, from sector 63) over the disk as its geometry gives it.
    bool InitDisk(const char* path);
    // One partition over the given count of 512-byte sectors, then a verify of the disk.
    bool InitDisk(const char* path, uint64_t sectors);
    // Has the system read the disk's partition table again.
    bool RefreshDisk(const char* path);

private:
    char m_path[20];
};
