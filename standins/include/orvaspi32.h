// The ASPI library of Windows 9x under the names OrvASPI32.DLL exports: the published ASPI for Win32
// interface (GetASPI32SupportInfo, SendASPI32Command) with the request block the button monitor sends.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Request codes and statuses.
enum : uint8_t {
    SC_EXEC_SCSI_CMD = 0x02,
    SS_PENDING = 0x00,
    SS_COMP = 0x01,
    SS_ABORTED = 0x02,      // no answer came: the request was given up
    SS_ERR = 0x04,
    SS_INVALID_HA = 0x81,
    SS_NO_DEVICE = 0x82,
    SS_FAILED_INIT = 0xE4,  // in bits 8-15 of GetASPI32SupportInfo: no host adapter
};

// SRB_Flags.
enum : uint8_t {
    SRB_DIR_IN = 0x08,
    SRB_DIR_OUT = 0x10,
    SRB_EVENT_NOTIFY = 0x40,
};

constexpr int kAspiSenseLength = 14;

#pragma pack(push, 1)
struct SRB_ExecSCSICmd {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint16_t SRB_Rsvd1;
    uint32_t SRB_BufLen;
    uint8_t* SRB_BufPointer;
    uint8_t SRB_SenseLen;
    uint8_t SRB_CDBLen;
    uint8_t SRB_HaStat;
    uint8_t SRB_TargStat;
    void* SRB_PostProc;       // with SRB_EVENT_NOTIFY: the event set when the request completes
    void* SRB_Rsvd2;
    uint8_t SRB_Rsvd3[16];
    uint8_t CDBByte[16];
    uint8_t SenseArea[kAspiSenseLength + 2];
};
#pragma pack(pop)

typedef DWORD(__cdecl* AspiSupportInfo)();
typedef DWORD(__cdecl* AspiSendCommand)(void* srb);

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(SRB_ExecSCSICmd) == 80 && offsetof(SRB_ExecSCSICmd, SRB_BufPointer) == 16 &&
                  offsetof(SRB_ExecSCSICmd, SRB_PostProc) == 24 && offsetof(SRB_ExecSCSICmd, CDBByte) == 48,
              "SRB_ExecSCSICmd layout");
#endif
