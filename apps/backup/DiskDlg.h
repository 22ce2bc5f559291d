// The disk properties dialog: the computer's disks as a tree, each with its drive letters, file system,
// label, total and free size.
#pragma once
#include <windows.h>

#include "Dialog.h"

enum { kMaxDisks = 10, kMaxVolumes = 26, kDiskNameUnits = 512 };

struct DiskTable {
    int count;
    struct {
        wchar_t name[kDiskNameUnits];
        int usb;
    } disks[kMaxDisks];
};

struct VolumeTable {
    int count;
    struct {
        int disk;
        wchar_t displayName[kDiskNameUnits];
        wchar_t fileSystem[16];
        wchar_t label[kDiskNameUnits];
        unsigned long long totalMB;
        unsigned long long freeMB;
    } volumes[kMaxVolumes];
};

// The display name of a disk from its instance text under the disk driver's Enum key ("" for a bus
// other than IDE and USB); usb set for a USB disk.
void DiskNameOf(const wchar_t* instance, wchar_t* name, size_t units, int* usb);
// Reads the disk driver's Enum key into table (at most kMaxDisks).
void ReadDiskTable(DiskTable* table);
// Scans the drive letters into table; 0, or -2 when the drive list changed under the scan.
int ScanVolumes(VolumeTable* table);

class disk : public CDialog {
public:
    disk(CWnd* parent = nullptr);

    DiskTable m_disks;
    VolumeTable m_volumes;

    // Fills the tree from the two tables.
    void FillTree();

protected:
    BOOL OnInitDialog() override;
    void OnRefresh();
    DECLARE_MESSAGE_MAP()

private:
    void BuildTree();
};
