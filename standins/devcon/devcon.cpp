// Stand-in for the outside device console devcon.exe: records its command line. The bench needs no
// restart of its disks to show a new state, so nothing else happens.
#include "recorder.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    standin::Record(".devcon.log", standin::Arguments());
    return 0;
}
