#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/Resource.h"
#include "platform/Types.h"

namespace vorel {

class CSplitDlg;

// Where help requests go: the help engine that the main window tells to quit, and the opener
// that shows a document with the desktop's default handler. Tests put recorders in their place.
class HelpEngine {
public:
    virtual ~HelpEngine() = default;
    virtual void WinHelp(unsigned long data, unsigned command) = 0;
};

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Opens the file at path with the desktop's default program; false when nothing could.
    virtual bool Open(const std::string& path) = 0;
};

// The application object: one global instance. main() makes the QApplication, then calls
// InitInstance, which runs the main window modally and returns false.
class CSplitApp {
public:
    CSplitApp();
    ~CSplitApp();

    // Runs the main window modally; with filesToSplit set, splits them without showing it.
    // false: the program ends.
    bool InitInstance();

    // The files named on the command line, in order; empty: the window is shown.
    std::vector<std::string> filesToSplit;
    // With fileToJoin set instead, restores its set (vorel --join); exitStatus tells how.
    std::string fileToJoin;
    // Where the window keeps dvs.x; empty: its start directory.
    std::string settingsDir;
    int exitStatus = 0;

    // The application's command table: handles Command::help. false for a command it does not know.
    bool OnCmdMsg(Command id);
    // The application's standard help (Command::help): opens help.html from startDir when it is
    // there, else the installed one; a clear warning when neither can be shown.
    void OnHelp();

    CSplitDlg* m_pMainWnd = nullptr;

    HelpEngine& Help() { return *m_help; }
    DocumentOpener& Opener() { return *m_opener; }
    // Null puts the default back: a help engine that only keeps the quit request (the desktop
    // has none), and the opener that asks the desktop. The constructor must install both.
    void SetHelpEngine(std::unique_ptr<HelpEngine> help);
    void SetDocumentOpener(std::unique_ptr<DocumentOpener> opener);

private:
    std::unique_ptr<HelpEngine> m_help;
    std::unique_ptr<DocumentOpener> m_opener;
};

CSplitApp& AfxGetApp();

// The program: makes the QApplication and runs the application object; the exit status.
int RunProgram(int argc, char** argv);

}  // namespace vorel
