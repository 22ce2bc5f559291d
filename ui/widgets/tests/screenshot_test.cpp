// The widget kit together on one dialog, configured as the set-up program configures it, for a look.
#include "BackdropDialog.h"
#include "CaptionProgressCtrl.h"
#include "RoundButton.h"
#include "StyleButton.h"
#include "TextControls.h"
#include "harness.h"
#include "screenshot.h"

#include <gtest/gtest.h>

using namespace widgets_test;

TEST(WidgetKit, ScreenshotOfAllWidgetsOnADialog)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton close, minimise, flat, check, def;
        CRoundButton setup;
        CTintEdit vcd;
        CHoverEdit size;
        CTextLabel device;
        CTintStatic wait;
        CCaptionProgressCtrl progress;
        // Close and minimise get the same set-up styling as StyleAsSetup in the button tests: face
        // colour slot 1 and a red hover background, which shows only while the pointer is over
        // them.
        for (auto* b : {&close, &minimise}) {
            b->m_faceColorIndex = 1;
            b->m_faceColors[1] = RGB(70, 116, 193);
            b->m_colors[CStyleButton::BTNST_COLOR_BK_IN] = RGB(255, 0, 0);
        }
        ASSERT_TRUE(close.SubclassDlgItem(1012, &host));
        ASSERT_TRUE(minimise.SubclassDlgItem(1025, &host));
        ASSERT_TRUE(flat.SubclassDlgItem(201, &host));
        ASSERT_TRUE(check.SubclassDlgItem(202, &host));
        ASSERT_TRUE(def.SubclassDlgItem(203, &host));
        ASSERT_TRUE(setup.SubclassDlgItem(205, &host));
        ASSERT_TRUE(vcd.SubclassDlgItem(1003, &host));
        ASSERT_TRUE(size.SubclassDlgItem(1000, &host));
        ASSERT_TRUE(device.SubclassDlgItem(1013, &host));
        ASSERT_TRUE(wait.SubclassDlgItem(1024, &host));
        ASSERT_TRUE(progress.SubclassDlgItem(1010, &host));
        // Checking control 202 makes it paint in its pressed look, so the shot shows a check box
        // in both the colour and the frame of that state.
        check.SendMessage(BM_SETCHECK, BST_CHECKED);
        vcd.SetColors(RGB(0, 0, 0), RGB(255, 255, 224), RGB(192, 128, 128), RGB(255, 255, 255));
        ::SetWindowTextA(vcd.m_hWnd, "100");
        ::SetWindowTextA(size.m_hWnd, "2048");
        device.SetFontName("Arial");
        wait.SetColors(RGB(0, 0, 0), RGB(244, 244, 244), RGB(192, 128, 128), RGB(255, 255, 255));
        // The four progress colours are plain fields read at paint time, so setting them directly
        // before SetPos is enough for the repaint below.
        progress.m_barColor = RGB(121, 188, 226);
        progress.m_backColor = RGB(245, 224, 121);
        progress.m_textColor = RGB(0, 0, 0);
        progress.m_textOnBarColor = RGB(255, 255, 255);
        progress.SetPos(45);
        ::SetFocus(size.m_hWnd);
        ::RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        // Pump lets the queued focus and paint messages run, so the controls are fully drawn
        // before the capture.
        Pump(100);
        // Only an image named "widget-kit" is stored; the test checks no pixel of it.
        testkit::Screenshot("widget-kit");
    });
}
