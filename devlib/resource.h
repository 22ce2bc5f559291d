// Resource ids of OrvCommon.dll.
#pragma once

#define IDD_ABOUT 20001
#define IDD_SCAN_BUS 20003
#define IDI_ABOUT 20000
#define IDC_ABOUT_TEXT 1004
#define IDC_ABOUT_NOTICE 1062
#define IDC_STATIC -1
