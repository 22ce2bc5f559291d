// What the widget tests share: a dialog of the test template that runs a test body inside its own modal
// loop, message pumping with time-outs, and pixels read back from controls.
#pragma once
#include "Dialog.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace widgets_test {

constexpr UINT kDialogId = 100;

// Pumps messages until cond() holds or timeoutMs passes; the last value of cond().
template <class Cond>
bool WaitFor(Cond cond, int timeoutMs = 2000)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (cond())
            return true;
        if (::GetTickCount() - start > DWORD(timeoutMs))
            return cond();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

inline void Pump(int ms)
{
    WaitFor([] { return false; }, ms);
}

// A dialog of the test template (or of a dialog class derived from CDialog) that runs body once it is up,
// then closes. Notifications from controls are recorded.
template <class Base = CDialog>
class CHost : public Base {
public:
    explicit CHost(std::function<void(CHost&)> body, UINT templateId = kDialogId)
        : Base(templateId), m_body(std::move(body)), m_display(::CreateMutexA(nullptr, FALSE, "OrvWidgetTestsDisplay"))
    {
        // The dialogs of parallel test processes would overlap at the same place and share the one pointer.
        ::WaitForSingleObject(m_display, 60000);
    }
    ~CHost() override
    {
        ::ReleaseMutex(m_display);
        ::CloseHandle(m_display);
    }

    HWND Item(int id) const { return ::GetDlgItem(this->m_hWnd, id); }

    std::vector<WPARAM> commands;  // WM_COMMAND wParams, in order

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override
    {
        if (message == WM_INITDIALOG) {
            ::SetForegroundWindow(this->m_hWnd);
            this->PostMessage(kRun);
        }
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        if (message == kRun) {
            m_body(*this);
            this->EndDialog(IDOK);
            return true;
        }
        return false;
    }

private:
    static constexpr UINT kRun = WM_APP + 50;
    std::function<void(CHost&)> m_body;
    HANDLE m_display;
};

inline void RunInDialog(std::function<void(CHost<>&)> body)
{
    CHost<> host(std::move(body));
    host.DoModal();
}

// A 32-bit DIB section with a memory DC; pixels read as COLORREF.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc_ = ::CreateCompatibleDC(nullptr);
        bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = ::SelectObject(dc_, bitmap_);
    }
    ~Canvas()
    {
        ::SelectObject(dc_, old_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        DWORD p = bits_[y * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels of colour c inside [x0, x1) x [y0, y1).
    int Count(COLORREF c, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) == c;
        return n;
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    DWORD* bits_ = nullptr;
};

inline SIZE ClientSize(HWND w)
{
    RECT r;
    ::GetClientRect(w, &r);
    return {r.right, r.bottom};
}

// What a control paints of its client area when asked to print itself (owner-drawn buttons draw through their
// parent's WM_DRAWITEM into the given DC).
struct Rendered : Canvas {
    explicit Rendered(HWND control) : Canvas(ClientSize(control).cx, ClientSize(control).cy)
    {
        RECT all = rect();
        ::FillRect(dc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SendMessageW(control, WM_PRINTCLIENT, WPARAM(dc()), PRF_CLIENT);
    }
    RECT rect() const { return {0, 0, width(), height()}; }
};

// The screen's pixel at a client point of w, as the window shows it now.
inline COLORREF Shown(HWND w, int x, int y, bool wholeWindow = false)
{
    ::UpdateWindow(w);
    HDC dc = wholeWindow ? ::GetWindowDC(w) : ::GetDC(w);
    COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(w, dc);
    return c;
}

// Puts the pointer on the centre of w (or far away with null).
inline void PointAt(HWND w)
{
    if (!w) {
        ::SetCursorPos(1000, 740);
        return;
    }
    RECT r;
    ::GetWindowRect(w, &r);
    ::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace widgets_test
