/*
 * Captures the whole primary screen into a 24-bit DIB section and writes it as an uncompressed BMP
 * file. The file goes under ORV_ARTIFACTS, or under the current folder when that variable is unset
 * or longer than MAX_PATH. The returned path is empty on any failure.
 */
#include "screenshot.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace testkit {

std::string Screenshot(const std::string& name)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    if (!screen || w <= 0 || h <= 0)
        return std::string();
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A positive height makes the rows bottom-up, which is the order a BMP file stores them in, so
    // the bits are written out unchanged.
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY | CAPTUREBLT);
    SelectObject(mem, old);
    GdiFlush();

    char dir[MAX_PATH] = ".";
    DWORD n = GetEnvironmentVariableA("ORV_ARTIFACTS", dir, sizeof dir);
    if (n == 0 || n >= sizeof dir)
        lstrcpyA(dir, ".");
    CreateDirectoryA(dir, nullptr);
    std::string path = std::string(dir) + "\\" + name + ".bmp";

    // Each row is padded to a multiple of 4 bytes: a row 1366 pixels wide takes 4098 bytes and is
    // stored as 4100.
    const DWORD stride = ((w * 3 + 3) / 4) * 4, size = stride * h;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + size;
    bool ok = false;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
             std::fwrite(bits, 1, size, f) == size;
        std::fclose(f);
    }
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok ? path : std::string();
}

}  // namespace testkit
