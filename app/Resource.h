#pragma once
// Resource and command identifiers of the program.

namespace vorel {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDB_GO_PICTURE = 130;
inline constexpr int IDR_POPUP = 134;
inline constexpr int IDD_DIVSIZE = 136;

inline constexpr int IDC_GO = 1001;
inline constexpr int IDC_GO_PICTURE = 1002;
inline constexpr int IDC_RADIO_230MB = 1005;
inline constexpr int IDC_RADIO_144MB = 1006;
inline constexpr int IDC_RADIO_125MB = 1007;
inline constexpr int IDC_RADIO_720KB = 1008;
inline constexpr int IDC_RADIO_FREE = 1009;
inline constexpr int IDC_SIZE_EDIT = 1010;

inline constexpr int ID_HELP_HTML = 32771;
inline constexpr int ID_MENU_SETTINGS = 32773;
inline constexpr int ID_MENU_ICONIFY = 32774;
inline constexpr int ID_MENU_VERSION = 32775;
inline constexpr int ID_HELP = 57667;

inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

// System commands (the window's own system menu).
inline constexpr unsigned SC_SIZE = 0xF000;
inline constexpr unsigned SC_MOVE = 0xF010;
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_CLOSE = 0xF060;
inline constexpr unsigned SC_RESTORE = 0xF120;

// Help engine commands.
inline constexpr unsigned HELP_QUIT = 2;

}  // namespace vorel
