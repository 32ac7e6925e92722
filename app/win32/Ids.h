#pragma once
// The numbers of the program's resources and commands, for the resource script and the code
// alike (the resource compiler reads only plain defines). They are those of app/Resource.h.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDR_MAINFRAME 128
#define IDB_GO_PICTURE 130
#define IDR_POPUP 134
#define IDD_DIVSIZE 136
#define IDC_GO 1001
#define IDC_GO_PICTURE 1002
#define IDC_RADIO_230MB 1005
#define IDC_RADIO_144MB 1006
#define IDC_RADIO_125MB 1007
#define IDC_RADIO_720KB 1008
#define IDC_RADIO_FREE 1009
#define IDC_SIZE_EDIT 1010
// The progress box of a long run, the program's own: the file's name, which file it is, the bar
// and the button that stops the run.
#define IDD_PROGRESS 137
#define IDC_PROGRESS_NAME 1011
#define IDC_PROGRESS_COUNT 1012
#define IDC_PROGRESS_BAR 1013
#define IDC_PROGRESS_STOP 1014
#define ID_HELP_HTML 32771
#define ID_MENU_SETTINGS 32773
#define ID_MENU_ICONIFY 32774
#define ID_MENU_VERSION 32775
#define ID_HELP 57667
#define IDM_ABOUTBOX 0x0010
