// OrvPassUsb.dll's entry.
#include "OrvPassUsb.h"
#include "tunnel.h"

#include <algorithm>
#include <cstring>

extern "C" ORVPASSUSB_API char __cdecl OrvPassUsb_API_SA(int operation, void* record)
{
    using namespace passusb;
    // A null record fails every operation, the search included, before the record's type is relied
    // on.
    if (!record)
        return 0;
    // Only the search takes a UsbDeviceAddress; every other operation reads the record as a
    // UsbTransferParam.
    if (operation == SA_USB_FIND)
        return FindDevice(static_cast<UsbDeviceAddress*>(record));

    auto* p = static_cast<UsbTransferParam*>(record);
    auto* data = static_cast<uint8_t*>(p->data);
    const Port port(p->hub, p->port);
    switch (operation) {
    case SA_USB_EXECUTE: {
        bool refused = false;
        // Execute sets refused only when the bridge answered and turned the command down; it stays
        // false when no answer came.
        if (port.Execute(p->cdb, p->direction, p->length, data, &refused))
            return 1;
        // Whether the bridge answered: as the SCSI pass-through library tells it.
        ::SetLastError(refused ? ERROR_INVALID_FUNCTION : ERROR_SEM_TIMEOUT);
        return 0;
    }
    case SA_USB_READ_ID: {
        // The identification is 32 bytes; a shorter buffer gets its length's worth.
        uint8_t id[kIdBytes] = {};
        // A nonzero length with no buffer fails before any request goes out. A zero length still
        // reads the identification and succeeds, copying nothing.
        if ((p->length && !data) || !port.ReadId(id))
            return 0;
        if (p->length)
            std::memcpy(data, id, std::min<size_t>(p->length, sizeof id));
        return 1;
    }
    case SA_USB_READ_STATUS: {
        uint8_t status[kStatusBytes] = {};
        if ((p->length && !data) || !port.ReadStatus(status))
            return 0;
        if (p->length) {
            // A length of 10 gives n = 6, and the remaining four bytes are zeroed; a length of 4
            // copies only the first four status bytes.
            const size_t n = std::min<size_t>(p->length, sizeof status);
            std::memcpy(data, status, n);
            std::memset(data + n, 0, p->length - n);  // the status has six bytes
        }
        return 1;
    }
    case SA_USB_READ_DATA:
        return port.ReadData(p->length, data);
    case SA_USB_COMMAND_D1:
        return port.Request(USB_DESC_D1, 0, 0, 1);
    case SA_USB_VCD_FLAG:
        // Any nonzero direction sends 1, so direction 5 sends the flag as 1.
        return port.Request(USB_DESC_VCD, 0, p->direction ? 1 : 0, 1);
    default:
        // Unknown operation codes, such as 7 or -1, return 0.
        return 0;
    }
}
