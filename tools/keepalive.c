/* Keeps one Wine session alive for a whole test run: a hidden window that waits. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmd, int show)
{
    (void)prev; (void)cmd; (void)show;
    HWND w = CreateWindowA("STATIC", "orvkeepalive", 0, 0, 0, 0, 0, NULL, NULL, inst, NULL);
    MSG m;
    while (w && GetMessageA(&m, NULL, 0, 0) > 0)
        DispatchMessageA(&m);
    return 0;
}
