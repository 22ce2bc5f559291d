//{{NO_DEPENDENCIES}}
// Resource identifiers of OrvPassword (OrvPassword.rc, lang.rc).
// This file is also embedded as the program's "Header" resource: the
// localisation engine gives every name below that has a text in the language
// documents an entry under its number. Keep one "#define NAME number" per line;
// only decimal numbers are read (a hexadecimal one reads as 0).
//
#define IDM_ABOUTBOX                    0x0010
#define IDD_PASSWORD_DIALOG             158
#define IDD_DIALOG_CHANGE_PSW           180
#define IDR_MENU_BAR                    188
#define IDD_DIALOG_PSW                  190
#define IDD_DIALOG_WARNING              192
#define IDD_SET_PSW                     193
#define IDR_MENU_UNLOCK                 194
#define IDR_MENU_SETPSW                 196
#define IDR_MENU_USER_LOCK              197
#define IDR_HEADER                      200
#define IDR_LANGUAGE                    201
#define IDI_ZEB_LOCK                    203
#define IDR_XMLFANTI                    204
#define IDR_XMLENGLISH                  205
#define IDC_RESCAN_BUS                  1006
#define IDC_EDIT_PASSWORD               1097
#define IDC_BUTTON_CLOSE                1101
#define IDC_EDIT_OLDPSW                 1107
#define IDC_EDIT_NEWPSW                 1118
#define IDS_ABOUTBOX                    1120
#define IDC_BUTTON_DISABLEPSW           1121
#define IDC_BUTTON_DESTORT              1122
#define IDC_BUTTON_CHANGEPSW            1123
#define IDC_BUTTON_SHOWMIAN             1124
#define IDC_TXT_PSW                     1126
#define IDC_BUTTON_SETPASSWORD          1127
#define IDC_EDIT_REPSW                  1129
#define IDC_EDIT_INPUT_PSW              1130
#define IDC_EDIT_NEW_HINT               1132
#define IDC_TXT_LOGIN                   1134
#define IDC_GBX_ENTER_PSW               1135
#define IDC_ADVANCEDBUTTON              1137
#define IDC_DEFAULTBOX                  1138
#define IDC_EDIT_HINT                   1139
#define IDC_BTN_UNLOCK                  1140
#define IDC_EDIT_REPUT_PSW              1141
#define IDC_BTN_LOCK                    1143
#define IDC_GBX_HINT                    1144
#define IDC_TXT_CLEAR_WARNNING          1145
#define IDC_GBX_NEW_PSW                 1146
#define IDC_GBX_CFM                     1147
#define IDC_CHK_SHOW_PSW                1149
#define IDC_GBX_OLD_PSW                 1150
#define IDC_GBX_CHANGE_CFMPSW           1151
#define IDC_GBX_NEW_HINT                1152
#define IDC_GBX_INPUT_PSW               1153
#define IDC_BTN_CLEAR_PSW               1154
#define IDM_LOCKDEVICE                  32801
