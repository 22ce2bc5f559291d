// After an unlock Windows must find the unlocked disk: Diskpart rescans through a one-line script, and
// when Diskpart cannot be started the device console restarts the disks.
#pragma once

namespace hid {

// True when Diskpart was started.
bool RescanDisksWithDiskpart();
void RestartDisksWithDevcon();

}  // namespace hid
