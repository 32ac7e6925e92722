#pragma once
#include <string>
#include <vector>

#include "app/Resource.h"

namespace vorel {

class CSplitDlg;

// The application object. RunProgram makes it once the QApplication stands, then calls
// InitInstance, which runs the main window modally and returns false. One exists at a time (a
// second one throws std::logic_error); AfxGetApp() finds it.
class CSplitApp {
public:
    CSplitApp();
    ~CSplitApp();
    CSplitApp(const CSplitApp&) = delete;
    CSplitApp& operator=(const CSplitApp&) = delete;

    // Runs the main window modally; with filesToSplit set, splits them without showing it.
    // false: the program ends.
    bool InitInstance();

    // The files named on the command line, in order; empty: the window is shown.
    std::vector<std::string> filesToSplit;
    // With fileToJoin set instead, restores its set (vorel --join); exitStatus tells how.
    std::string fileToJoin;
    // Where the window keeps dvs.x; empty: its start directory.
    std::string settingsDir;
    bool noSettingsFile = false;  // --home without a home: no dvs.x anywhere, and a note
    int exitStatus = 0;

    // The application's command table: handles Command::help. false for a command it does not know.
    bool OnCmdMsg(Command id);
    // The application's standard help (Command::help): opens help.html from startDir when it is
    // there, else the installed one; a clear warning when neither can be shown.
    void OnHelp();

    // The main window while InitInstance runs it; null before and after.
    CSplitDlg* m_pMainWnd = nullptr;
};

// The application object that exists now, or null.
CSplitApp* AfxGetApp();

// The program: makes the QApplication and runs the application object; the exit status.
int RunProgram(int argc, char** argv);

}  // namespace vorel
