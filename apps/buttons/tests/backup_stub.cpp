// Stands in for OrvBackup.exe in the button monitor's tests: records its command line.
#include "recorder.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    standin::Record(".backup.log", "[" + standin::Arguments() + "]");
    return 0;
}
