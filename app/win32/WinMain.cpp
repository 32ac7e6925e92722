// vorel.exe: the window on Windows. Without arguments it opens the window; with files (as the
// Send To menu gives them) it splits them at once, as a drop and Go would; --join FILE restores
// the file of the set FILE belongs to.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/win32/MainWindow.h"
#include "platform/Language.h"
#include "platform/win32/Text.h"
#include "split/ExitStatus.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    vorel::language::SetCurrent(vorel::language::UserLanguage());
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> files;
    std::string joinFile;
    bool join = false, optionsEnded = false;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        const std::string argument = vorel::win32::Narrow(arguments[i]);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--join" && i + 1 < count && joinFile.empty()) {
            join = true;
            joinFile = vorel::win32::Narrow(arguments[++i]);
        } else if (!optionsEnded && argument.rfind("--join=", 0) == 0 && joinFile.empty()) {
            join = true;
            joinFile = argument.substr(7);
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            const std::wstring text = L"vorel: unknown option " + vorel::win32::Widen(argument).value_or(L"") +
                                      L"\r\nvorel [FILE...] | vorel --join FILE";
            ::MessageBoxW(nullptr, text.c_str(), L"Vorel", MB_OK | MB_ICONEXCLAMATION);
            return vorel::kExitUsage;
        } else {
            files.push_back(argument);
        }
    }
    ::LocalFree(arguments);
    if (join && (!files.empty() || joinFile.empty())) {
        ::MessageBoxW(nullptr, L"vorel --join FILE: one file, and no file to split beside it", L"Vorel",
                      MB_OK | MB_ICONEXCLAMATION);
        return vorel::kExitUsage;
    }
    vorel::win32::MainWindow window(instance);
    if (join) return window.JoinAtOnce(joinFile);
    if (!files.empty()) return window.SplitAtOnce(files);
    window.DoModal();
    return 0;
}
