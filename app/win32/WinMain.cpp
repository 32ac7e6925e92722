// vorel.exe: the window on Windows.
#include <windows.h>

#include "app/win32/MainWindow.h"
#include "platform/Language.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    vorel::language::SetCurrent(vorel::language::UserLanguage());
    vorel::win32::MainWindow window(instance);
    window.DoModal();
    return 0;
}
