#include "app/SplitApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "Version.h"
#include "app/CommandLine.h"
#include "app/Help.h"
#include "app/ProgramImages.h"
#include "app/Resource.h"
#include "app/SplitDlg.h"
#include "platform/Language.h"
#include "platform/Runtime.h"
#include "platform/StopSignals.h"
#include "settings/DivSizeFile.h"
#include "split/ExitStatus.h"

namespace vorel {

namespace {

CSplitApp* current = nullptr;  // the application object that exists now

// Prints the help or the version; false for the other actions.
bool AnswerWithoutWindow(const ParsedProgramArgs& parsed) {
    const auto* options = std::get_if<ProgramOptions>(&parsed);
    if (options == nullptr) return false;
    switch (options->action) {
    case ProgramOptions::Action::Help:
        std::cout << kProgramHelp;
        return true;
    case ProgramOptions::Action::Version:
        std::cout << "vorel " << kVersion << "\n";
        return true;
    default:
        return false;
    }
}

// args without the toolkit's own options (-platform NAME, -style=NAME, -reverse ...; with one
// dash or two), which it takes out of the command line once it starts.
std::vector<std::string> WithoutToolkitOptions(const std::vector<std::string>& args) {
    static const std::set<std::string> withValue{"platform", "platformpluginpath", "platformtheme", "plugin",
                                                 "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                                 "display", "geometry", "style", "stylesheet", "name", "title",
                                                 "visual", "cmap", "qmljsdebugger"};
    static const std::set<std::string> alone{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            kept.insert(kept.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        std::string word = arg.starts_with("--") ? arg.substr(2) : arg.starts_with("-") ? arg.substr(1) : std::string();
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        if (!word.empty() && withValue.count(name)) {
            if (equals == std::string::npos) ++i;  // its value follows
            continue;
        }
        if (!word.empty() && alone.count(word)) continue;
        kept.push_back(arg);
    }
    return kept;
}

}  // namespace

int RunProgram(int argc, char** argv) {
    // No file of the program may take a closed standard stream's number and receive its output.
    crt::OpenClosedStandardStreams();
    // --help and --version need no display: they are answered before the toolkit starts. The
    // toolkit's own options (-platform, -style ...) are known only once it has taken them out,
    // so the command line is read again after that.
    if (AnswerWithoutWindow(ParseProgramArgs({argv + 1, argv + argc}))) return 0;
    // A command line that is wrong without the toolkit's options is wrong with them: it is told
    // so without a display, which the toolkit would need before anything else.
    const ParsedProgramArgs withoutToolkit = ParseProgramArgs(WithoutToolkitOptions({argv + 1, argv + argc}));
    if (const auto* error = std::get_if<ProgramUsageError>(&withoutToolkit)) {
        std::cerr << "vorel: " << error->message << "\n"
                  << "Try 'vorel --help' for more information.\n";
        return kExitUsage;
    }
    language::SetCurrent(language::UserLanguage());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorel"));
    QApplication::setDesktopFileName(QStringLiteral("org.vorel.Vorel"));
    QApplication::setWindowIcon(ProgramIcon());

    const ParsedProgramArgs parsed = ParseProgramArgs({argv + 1, argv + argc});
    if (const auto* error = std::get_if<ProgramUsageError>(&parsed)) {
        std::cerr << "vorel: " << error->message << "\n"
                  << "Try 'vorel --help' for more information.\n";
        return kExitUsage;
    }
    if (AnswerWithoutWindow(parsed)) return 0;

    ProgramOptions options = std::get<ProgramOptions>(parsed);
    // Without HOME, the account's own home, never "/".
    const std::string home = AccountHome(std::getenv("HOME"));
    StartInHome(options, home);
    CSplitApp program;
    // Started from the desktop, the settings live where a desktop keeps every program's.
    if (options.home) {
        program.settingsDir = DesktopSettingsDir(
            QFile::encodeName(qEnvironmentVariable("XDG_CONFIG_HOME")).toStdString(), home);
        program.noSettingsFile = program.settingsDir.empty();
    }
    program.filesToSplit = options.files;
    program.fileToJoin = options.joinFile;
    program.InitInstance();
    return program.exitStatus;
}

CSplitApp* AfxGetApp() { return current; }

CSplitApp::CSplitApp() {
    if (current != nullptr) throw std::logic_error("one application object at a time");
    current = this;
}

CSplitApp::~CSplitApp() { current = nullptr; }

bool CSplitApp::InitInstance() {
    CSplitDlg dlg;
    dlg.job.settingsDir = settingsDir;
    dlg.job.noSettingsFile = noSettingsFile;
    m_pMainWnd = &dlg;
    // Whichever way the window ended, the program ends with it.
    if (!fileToJoin.empty()) {
        // As vorel-cli --join.
        dlg.JoinAtOnce(fileToJoin);
        // A stop from the window's progress box joins nothing: 2, as a no.
        const auto outcome = dlg.joinOutcome();
        exitStatus = outcome && *outcome != JoinOutcome::stopped ? JoinExitStatus(*outcome) : kExitJoinFailed;
    } else if (filesToSplit.empty()) {
        dlg.DoModal();
    } else {
        const SplitOutcomes outcomes = dlg.SplitAtOnce(filesToSplit);
        exitStatus = SplitExitStatus(outcomes, filesToSplit.size(), CaughtStopSignal());
    }
    m_pMainWnd = nullptr;
    return false;
}

void CSplitApp::OnHelp() {
    const std::string startDir = m_pMainWnd ? m_pMainWnd->job.startDir : crt::_getcwd();
    const std::string document = FindHelpDocument(startDir, InstalledHelpDocuments());
    OpenHelpDocument(document, startDir, HelpMessages());
}

bool CSplitApp::OnCmdMsg(Command id) {
    if (id == Command::help) {
        OnHelp();
        return true;
    }
    return false;
}

}  // namespace vorel
