//{{NO_DEPENDENCIES}}
// Resource identifiers of OrvCryptSetup (OrvCryptSetup.rc, lang.rc).
// This file is also embedded as the program's "Header" resource: the
// localisation engine gives every name below that has a text in the language
// documents an entry under its number. Keep one "#define NAME number" per line;
// only decimal numbers are read (a hexadecimal one reads as 0).
//
#define IDM_ABOUTBOX                    0x0010
#define IDD_ABOUTBOX                    100
#define IDS_ABOUTBOX                    101
#define IDD_ORVCRYPTSETUP_DIALOG        102
#define IDD_DLG_PROGRESS                135
#define IDC_CURSOR_HOVER                148
#define IDR_MAINFRAME                   150
#define IDR_HEADER                      169
#define IDR_XML_CHS                     170
#define IDR_XML_ENGLISH                 175
#define IDR_XML_CHT                     178
#define IDC_EDIT_SCAN_STATUS            1000
#define IDC_ET_CP                       1001
#define IDC_EDIT_VCD_SIZE               1003
#define IDC_EDIT_SECURITY_SIZE          1004
#define IDC_EDIT_PUBLIC_SIZE            1005
#define IDC_BTN_DL_ISO                  1007
#define IDC_BTN_FORMAT_DISK             1008
#define IDC_PROGRESS                    1010
#define IDC_BT_EXIT                     1012
#define IDC_TXT_DEVICE                  1013
#define IDC_TXT_HDD                     1014
#define IDC_ST_VCD                      1015
#define IDC_TXT_SECURITY                1016
#define IDC_TXT_PUBLIC                  1017
#define IDC_ST1                         1018
#define IDC_ST2                         1019
#define IDC_ST3                         1020
#define IDC_ST4                         1021
#define IDC_ST_F                        1024
#define IDC_MINBUTTON                   1025
#define IDC_LB_LOGO                     1030
#define IDC_LB_PRODUCT                  1031
#define IDC_LB_COMMANY                  1032
#define IDC_BTN_SETUP_                  1033
#define IDC_BTN_FIND_LANG               1034
#define ID_TRAY_EXIT                    32773
