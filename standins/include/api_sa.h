// The pass-through library's entry: char API_SA(int op, void* record), nonzero = success.
// OrvScsiPass.DLL exports it by name; the device command library loads it at run time.
#pragma once
#include <cstddef>
#include <cstdint>

enum ApiSaOperation {
    SA_READ_BUFFER = 2,    // ScsiBufferParam: READ BUFFER of a vendor command code
    SA_WRITE_BUFFER = 3,   // ScsiBufferParam: WRITE BUFFER of a vendor command code
    SA_READ_SECTORS = 7,   // ScsiSectorParam
    SA_WRITE_SECTORS = 8,  // ScsiSectorParam
    SA_BUS_TYPE = 9,       // ScsiBusTypeParam
};

// SA_READ_BUFFER reads the first four fields; SA_WRITE_BUFFER all five.
struct ScsiBufferParam {
    char* devicePath;
    void* buffer;          // null when length is 0
    uint32_t length;
    uint32_t code;         // vendor command code
    uint32_t timeout;      // seconds; the device library passes 600 for writes
};

struct ScsiSectorParam {
    char* devicePath;
    uint32_t lba;
    uint16_t count;        // 512-byte sectors
    void* buffer;
    uint32_t length;       // bytes
};

struct ScsiBusTypeParam {
    char* devicePath;
    int32_t busType;       // out: the STORAGE_BUS_TYPE Windows reports
};

// A failed SA_READ_BUFFER or SA_WRITE_BUFFER leaves the last error ERROR_INVALID_FUNCTION when the device answered
// and refused the command; any other value when no answer came.
typedef char (*ApiSaEntry)(int op, void* record);

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(ScsiBufferParam) == 20 && offsetof(ScsiBufferParam, code) == 12 &&
                  offsetof(ScsiBufferParam, timeout) == 16, "ScsiBufferParam layout");
static_assert(sizeof(ScsiSectorParam) == 20 && offsetof(ScsiSectorParam, count) == 8 &&
                  offsetof(ScsiSectorParam, buffer) == 12 && offsetof(ScsiSectorParam, length) == 16,
              "ScsiSectorParam layout");
static_assert(sizeof(ScsiBusTypeParam) == 8 && offsetof(ScsiBusTypeParam, busType) == 4, "ScsiBusTypeParam layout");
#endif
