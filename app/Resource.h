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

// The standard buttons of a dialog; a dialog that one of them ends ends with its id.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The commands the main window and the application handle: a menu entry's or a button's.
enum class Command : int {
    go = IDC_GO,  // the Go button's click
    helpHtml = 32771,
    menuSettings = 32773,
    menuIconify = 32774,
    menuVersion = 32775,
    help = 57667,  // the application's standard help; its string is the help prompt
};

// The commands of the window's own system menu. The low four bits are the system's own.
enum class SysCommand : unsigned {
    aboutBox = 0x0010,  // the version entry the program adds
    size = 0xF000,
    move = 0xF010,
    minimize = 0xF020,
    close = 0xF060,
    restore = 0xF120,
};

// The id a menu entry carries for a command.
constexpr int MenuId(Command command) { return static_cast<int>(command); }
constexpr int MenuId(SysCommand command) { return static_cast<int>(command); }

}  // namespace vorel
