// Resource identifiers of OrvHid (OrvHid.rc).
#pragma once

// A command on the window's system menu: such IDs keep their low four bits zero, which Windows
// uses for itself, and stay below 0xF000, where the system's own commands start.
#define IDM_ABOUTBOX            0x0010

#define IDD_ABOUTBOX            100
#define IDD_ORVHID_DIALOG       102
#define IDD_PASSWORD            108
#define IDD_CHANGE_PASSWORD     136
// The dialog CProgressDLG shows while unlock or erase runs.
#define IDD_PROGRESS            139
#define IDD_CHANGE_PASWD_9X     141
#define IDD_PSWD_9X             142
#define IDR_MAINFRAME           146

// Strings (the same English texts under every language).
#define IDS_ABOUTBOX            101
// Strings are a resource kind of their own, so 102 here does not clash with IDD_ORVHID_DIALOG.
#define IDS_SAFELY_REMOVE       102
#define IDS_AUTO_BACKUP         103
#define IDS_EXIT                104
#define IDS_UNLOCK_DEVICE       105
#define IDS_REMOVE_DONE         106
#define IDS_DISABLE_SECURITY    107
#define IDS_ERASE_DRIVE         108
// The progress dialog's label while unlock or erase runs; IDC_ELAPSED below takes its
// once-a-second count.
#define IDS_PROCESSING          109
#define IDS_SET_PASSWORD        110
#define IDS_CURRENT_PASSWORD    111
#define IDS_FORGET_PASSWORD     112
#define IDS_PASSWORD_LIMIT      113
#define IDS_NEW_PASSWORD        114
#define IDS_REINPUT_PASSWORD    115

// Controls.
#define IDC_NEW_PASSWORD        111
#define IDC_REPEAT_PASSWORD     112
#define IDC_PASSWORD            110
#define IDC_ABOUT_TITLE         1000
#define IDC_ABOUT_BUILD         1001
#define IDC_DEBUG_TEXT          1001
#define IDC_LED_ON              1003
#define IDC_LED_OFF             1004
#define IDC_ABOUT_ICON          1005
#define IDC_CURRENT_PASSWORD    1007
#define IDC_ELAPSED             1010
#define IDC_LABEL_CURRENT       1012
#define IDC_LENGTH_NOTE         1013
#define IDC_FORGET_PASSWORD     1014
#define IDC_LABEL_NEW           1015
#define IDC_LABEL_REPEAT        1016
#define IDC_RESCAN_BUS          1017
