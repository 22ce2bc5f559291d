// After an unlock Windows must find the unlocked disk: Diskpart rescans through a one-line script, and
// when Diskpart cannot be started the device console restarts the disks. Both are started by their full
// paths in the system folder; the script is a new file of the program's own in the user's temporary folder,
// held open so that no process can change or delete it until Diskpart has ended, and deleted then.
#pragma once

namespace hid {

// True when Diskpart was started.
bool RescanDisksWithDiskpart();
void RestartDisksWithDevcon();

}  // namespace hid
