// CStyleButton as the set-up program builds it: faces per state, hover through the real pointer, clicks,
// check boxes, default style, images and the drop-down menu.
#include "StyleButton.h"
#include "WinApp.h"
#include "harness.h"
#include "thread.h"

#include <gtest/gtest.h>


using namespace widgets_test;

namespace {

// kFace is the face colour stored in slot 1 and kFrame the frame colour at rest; kWhite is the
// colour of the close glyph.
const COLORREF kFace = RGB(70, 116, 193);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kFrame = RGB(166, 203, 245);
const COLORREF kWhite = RGB(255, 255, 255);

// Configured as the set-up program's main dialog configures its close and minimise buttons.
void StyleAsSetup(CStyleButton& b)
{
    // Index 1 makes the button paint its face with m_faceColors[1]; the red background replaces it
    // only while m_mouseOver is set.
    b.m_faceColorIndex = 1;
    b.m_faceColors[1] = kFace;
    b.m_colors[CStyleButton::BTNST_COLOR_BK_IN] = kRed;
    ::InvalidateRect(b.m_hWnd, nullptr, TRUE);
}

TEST(CStyleButton, FaceFrameAndGlyphFollowTheHoverStateOfThePointer)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton close;
        ASSERT_TRUE(close.SubclassDlgItem(1012, &host));
        StyleAsSetup(close);
        // Starting with the pointer off the button makes the first render show the resting face.
        PointAt(nullptr);
        Pump(50);

        Rendered resting(close.m_hWnd);
        const int w = resting.width(), h = resting.height();
        // At rest the corner pixel is kFrame and the inside is kFace; under the pointer the corner
        // turns black and the inside red.
        EXPECT_EQ(resting.At(0, 0), kFrame);
        EXPECT_EQ(resting.At(2, h / 2), kFace);
        // The close glyph: a white cross through the middle.
        EXPECT_EQ(resting.Count(kWhite, w / 2 - 2, h / 2 - 2, w / 2 + 3, h / 2 + 3) > 0, true);

        PointAt(close.m_hWnd);
        // m_mouseOver is set by a mouse message that the system delivers later, so the test polls
        // instead of reading it right after PointAt.
        ASSERT_TRUE(WaitFor([&] { return close.m_mouseOver == TRUE; }));
        Rendered hover(close.m_hWnd);
        EXPECT_EQ(hover.At(0, 0), RGB(0, 0, 0));
        EXPECT_EQ(hover.At(2, h / 2), kRed);

        // Leaving is reported by the system some time after the pointer went.
        PointAt(nullptr);
        ASSERT_TRUE(WaitFor([&] { return close.m_mouseOver == FALSE; }));
        EXPECT_EQ(Rendered(close.m_hWnd).At(2, h / 2), kFace);

        // A change of the system colours takes back the hover colour the dialog stored.
        close.SendMessage(WM_SYSCOLORCHANGE);
        // WM_SYSCOLORCHANGE resets the hover background to the system button face, so the red set
        // by StyleAsSetup is lost and must be set again afterwards.
        EXPECT_EQ(close.m_colors[CStyleButton::BTNST_COLOR_BK_IN], ::GetSysColor(COLOR_BTNFACE));
    });
}

TEST(CStyleButton, OnlyFlatButtonsLightUpAndAlwaysTrackDecidesForInactiveWindows)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton raised, untracked;
        ASSERT_TRUE(raised.SubclassDlgItem(201, &host));
        ASSERT_TRUE(untracked.SubclassDlgItem(1025, &host));
        // With m_flat cleared the button never sets m_mouseOver, even with the pointer on it; the
        // 150 ms pump gives the mouse messages time to arrive.
        raised.m_flat = FALSE;
        untracked.m_alwaysTrack = FALSE;

        PointAt(raised.m_hWnd);
        Pump(150);
        EXPECT_FALSE(raised.m_mouseOver);

        // With no active window in this thread, a button that is not always tracked stays dark.
        ::SetActiveWindow(nullptr);
        ::SetForegroundWindow(::GetDesktopWindow());
        // The system can refuse the change of foreground window, so the check runs only when this
        // thread really has no active window.
        if (::GetActiveWindow() == nullptr) {
            RECT r;
            ::GetClientRect(untracked.m_hWnd, &r);
            // The move is sent straight to the button's centre, so the result depends only on
            // m_alwaysTrack and the active window, not on where the real pointer is.
            untracked.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
            EXPECT_FALSE(untracked.m_mouseOver);
        }
        PointAt(nullptr);
    });
}

TEST(CStyleButton, DoubleClickCountsAsTwoClicks)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton button;
        ASSERT_TRUE(button.SubclassDlgItem(201, &host));
        const LPARAM at = MAKELPARAM(5, 5);
        // The second press arrives as WM_LBUTTONDBLCLK; the button must report it as a second
        // BN_CLICKED and never as BN_DOUBLECLICKED.
        button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        button.SendMessage(WM_LBUTTONUP, 0, at);
        button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        button.SendMessage(WM_LBUTTONUP, 0, at);
        Pump(20);
        int clicks = 0, doubles = 0;
        // Each recorded value is a WM_COMMAND wParam: the control id in the low word, the
        // notification code in the high word.
        for (WPARAM c : host.commands) {
            clicks += c == MAKEWPARAM(201, BN_CLICKED);
            doubles += c == MAKEWPARAM(201, BN_DOUBLECLICKED);
        }
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(doubles, 0);
    });
}

// Counts the BN_CLICKED notifications from control id; gives 0 when there are none.
int Clicks(const CHost<>& host, int id)
{
    int n = 0;
    for (WPARAM c : host.commands)
        n += c == MAKEWPARAM(id, BN_CLICKED);
    return n;
}

// Used from the keyboard: Space clicks the button that has the focus, a mnemonic clicks its button through the
// dialog manager, and a button that is disabled while it has the focus hands it on to the next tab stop.
TEST(CStyleButton, SpaceMnemonicsAndTheFocusOfADisabledButton)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton push, check, setup;
        ASSERT_TRUE(push.SubclassDlgItem(201, &host));
        ASSERT_TRUE(check.SubclassDlgItem(202, &host));
        ASSERT_TRUE(setup.SubclassDlgItem(205, &host));

        ::SetFocus(check.m_hWnd);
        // One down and up pair of Space must give exactly one BN_CLICKED and, because 202 is in
        // check-box mode, set m_checked.
        check.SendMessage(WM_KEYDOWN, VK_SPACE, 0x00390001);
        check.SendMessage(WM_KEYUP, VK_SPACE, 0xC0390001);
        Pump(20);
        EXPECT_EQ(Clicks(host, 202), 1);
        EXPECT_TRUE(check.m_checked);

        ::SetWindowTextW(setup.m_hWnd, L"&Setup");
        ::SetFocus(push.m_hWnd);
        // The Alt+S character goes through IsDialogMessageW as a message loop would pass it. The
        // dialog manager must match it to "&Setup", click 205 rather than the focused button and
        // move the focus to 205.
        MSG alt = {push.m_hWnd, WM_SYSCHAR, 's', 0x201F0001, 0, {0, 0}};
        EXPECT_TRUE(::IsDialogMessageW(host.m_hWnd, &alt));
        Pump(20);
        EXPECT_EQ(Clicks(host, 205), 1);
        EXPECT_EQ(Clicks(host, 201), 0);
        EXPECT_EQ(::GetFocus(), setup.m_hWnd);

        // The next tab stop is found before disabling so the test knows where the focus must go;
        // the assertion rules out a dialog where 205 is the only tab stop.
        const HWND next = ::GetNextDlgTabItem(host.m_hWnd, setup.m_hWnd, FALSE);
        ASSERT_NE(next, setup.m_hWnd);
        ::EnableWindow(setup.m_hWnd, FALSE);
        Pump(20);
        EXPECT_EQ(::GetFocus(), next);
        ::EnableWindow(setup.m_hWnd, TRUE);
    });
}

TEST(CStyleButton, ButtonTypesDecideCheckBoxModeAndDefaultStyle)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton check, push, owner, def;
        ASSERT_TRUE(check.SubclassDlgItem(202, &host));
        ASSERT_TRUE(push.SubclassDlgItem(201, &host));
        ASSERT_TRUE(owner.SubclassDlgItem(204, &host));
        ASSERT_TRUE(def.SubclassDlgItem(203, &host));
        // After subclassing every control has the owner-draw type, so the original button type
        // survives only in flags such as m_checkBoxMode and m_default.
        for (CStyleButton* b : {&check, &push, &owner, &def})
            EXPECT_EQ(::GetWindowLongA(b->m_hWnd, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

        struct {
            CStyleButton* button;
            BOOL checkBox;
        } cases[] = {{&check, TRUE}, {&push, FALSE}, {&owner, FALSE}, {&def, FALSE}};
        for (auto& c : cases) {
            SCOPED_TRACE(::GetDlgCtrlID(c.button->m_hWnd));
            EXPECT_EQ(c.button->m_checkBoxMode, c.checkBox);
            // BM_SETCHECK returns 0 for all four, but only a button in check-box mode then reports
            // checked, and only that one has m_checked set by BM_CLICK.
            EXPECT_EQ(c.button->SendMessage(BM_SETCHECK, BST_CHECKED), 0);
            EXPECT_EQ(c.button->SendMessage(BM_GETCHECK), c.checkBox ? BST_CHECKED : BST_UNCHECKED);
            c.button->SendMessage(BM_SETCHECK, BST_UNCHECKED);
            c.button->SendMessage(BM_CLICK);
            EXPECT_EQ(c.button->m_checked, c.checkBox);
        }
        // A checked check box paints pressed: the hover colour on a black frame.
        check.m_colors[CStyleButton::BTNST_COLOR_BK_IN] = kRed;
        EXPECT_EQ(Rendered(check.m_hWnd).At(0, 0), RGB(0, 0, 0));

        EXPECT_TRUE(def.m_default);
        EXPECT_TRUE(def.SendMessage(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON);
        // Changing the style to BS_PUSHBUTTON clears m_default and switches the dialog code to
        // undefault, while the window style stays owner-draw.
        def.SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        EXPECT_FALSE(def.m_default);
        EXPECT_TRUE(def.SendMessage(WM_GETDLGCODE) & DLGC_UNDEFPUSHBUTTON);
        EXPECT_EQ(::GetWindowLongA(def.m_hWnd, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    });
}

// Builds a square icon of one solid colour, size pixels wide. CreateIconIndirect makes its own
// copies of the two bitmaps, so both can be deleted right after.
HICON SolidIcon(int size, COLORREF colour)
{
    HDC screen = ::GetDC(nullptr);
    HBITMAP colourBitmap = ::CreateCompatibleBitmap(screen, size, size);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, colourBitmap);
    RECT all = {0, 0, size, size};
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    HBITMAP mask = ::CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info = {TRUE, DWORD(size / 2), DWORD(size / 2), mask, colourBitmap};
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(mask);
    ::DeleteObject(colourBitmap);
    return icon;
}

TEST(CStyleButton, ImageAboveTheCaptionStartsAtTheVerticalMargin)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton button;
        ASSERT_TRUE(button.SubclassDlgItem(207, &host));  // a tall button with a caption
        const COLORREF green = RGB(0, 200, 0);
        // Slot 0 is set directly with width and height 8, so the image's exact rows and columns
        // can be checked.
        button.m_icons[0] = {SolidIcon(8, green), 8, 8};
        button.m_imageAlign = CStyleButton::ST_ALIGN_VERT;
        Rendered shown(button.m_hWnd);
        const int cx = shown.width() / 2;
        // With vertical alignment the 8-pixel image covers rows m_imageMarginY to m_imageMarginY +
        // 7 at the centre column, and the next row is past it.
        EXPECT_EQ(shown.At(cx, button.m_imageMarginY), green);
        EXPECT_EQ(shown.At(cx, button.m_imageMarginY + 7), green);
        EXPECT_NE(shown.At(cx, button.m_imageMarginY + 8), green);

        button.m_imageAlign = CStyleButton::ST_ALIGN_HORIZ;
        Rendered left(button.m_hWnd);
        // With horizontal alignment the image starts at column m_imageMarginX and is centred
        // vertically, so the top margin row is no longer green.
        EXPECT_EQ(left.At(button.m_imageMarginX, left.height() / 2), green);
        EXPECT_NE(left.At(button.m_imageMarginX, button.m_imageMarginY), green);
    });
}

TEST(CStyleButton, HoverCursorComesFromResource148)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton button;
        ASSERT_TRUE(button.SubclassDlgItem(201, &host));
        // 0 means the cursor was loaded; WM_SETCURSOR over the client area must then install it
        // and return TRUE.
        EXPECT_EQ(button.SetHoverCursor(), 0);
        ASSERT_NE(button.m_hoverCursor, nullptr);
        EXPECT_EQ(button.SendMessage(WM_SETCURSOR, WPARAM(button.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
        EXPECT_EQ(::GetCursor(), button.m_hoverCursor);

        HINSTANCE saved = AfxGetResourceHandle();
        // With kernel32 as the resource module, loading resource 148 is expected to fail: the call
        // returns 1 and clears m_hoverCursor. The saved handle is restored so later loads use the
        // right module again.
        AfxSetResourceHandle(::GetModuleHandleA("kernel32.dll"));
        EXPECT_EQ(button.SetHoverCursor(), 1);
        EXPECT_EQ(button.m_hoverCursor, nullptr);
        AfxSetResourceHandle(saved);
    });
}

// Chooses the second item of the popup menu that is open, as a user with the keyboard would.
void ChooseSecondItemOfOpenMenu()
{
    // Runs on a second thread while the test thread is inside BM_CLICK with the menu open. Polls
    // up to 200 times, 10 ms apart; if no menu shows up, it returns without choosing and the
    // test's wait fails.
    for (int i = 0; i < 200; ++i) {
        // #32768 is the system window class of popup menus.
        HWND menu = ::FindWindowA("#32768", nullptr);
        // The keys are posted so the menu's own loop handles them in order: the first Down selects
        // item one, the second Down item two, and Return chooses it.
        if (menu && ::IsWindowVisible(menu)) {
            ::PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
            ::PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
            ::PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
            return;
        }
        ::Sleep(10);
    }
}

TEST(CStyleButton, DropDownMenuPostsTheChosenCommandToItsOwner)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton button;
        ASSERT_TRUE(button.SubclassDlgItem(201, &host));
        ASSERT_TRUE(button.m_menu.LoadMenu(300u));
        // The chosen command goes to the window in m_menuOwner; here that is the dialog, so it
        // shows up in host.commands.
        button.m_menuOwner = host.m_hWnd;

        testkit::Thread chooser(ChooseSecondItemOfOpenMenu);
        button.SendMessage(BM_CLICK);
        chooser.Join();
        // By the time BM_CLICK returns the menu flag is cleared again; the command arrives later
        // as a posted message, hence the wait for 302.
        EXPECT_FALSE(button.m_menuShown);
        ASSERT_TRUE(WaitFor([&] {
            for (WPARAM c : host.commands)
                if (c == 302)
                    return true;
            return false;
        }));
    });
}

}  // namespace
