#include "app/CommandLine.h"

#include "platform/Runtime.h"

namespace vorel {

const char* const kProgramHelp = R"(Usage: vorel [--home] [FILE...]
Without FILE, open the Vorel window: drop files on it and press Go to cut each into
pieces NAME.c00, NAME.c01, ... and write NAME.bat, the script that joins them back.

With FILEs, split them straight away, as if they had been dropped on the window and
Go pressed: directories are skipped, at most 999 FILEs are taken, and every warning,
question and completion message comes up as a box. The program ends when the last
FILE is done. The file managers' "Vorel" actions start it this way.

The divide size is read from dvs.x in the current directory (the window's settings
dialog changes it); the default of 1457664 bytes is written when the file is missing.

      --home     start in the home directory, as from the desktop's menu: dvs.x is
                 read there; relative FILEs are still taken from the current directory
  -h, --help     show this help and exit
      --version  show the version and exit
  --             end of the options: every later argument is a FILE

vorel-cli does the same split from a terminal, without a window.
)";

ParsedProgramArgs ParseProgramArgs(const std::vector<std::string>& args) {
    ProgramOptions options;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty()) return ProgramUsageError{"empty file name"};
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.action = ProgramOptions::Action::Help;
            return options;
        }
        if (arg == "--version") {
            options.action = ProgramOptions::Action::Version;
            return options;
        }
        if (arg == "--home") {
            options.home = true;
            continue;
        }
        return ProgramUsageError{"unknown option '" + arg + "'"};
    }
    if (!options.files.empty()) options.action = ProgramOptions::Action::Split;
    return options;
}

void StartInHome(ProgramOptions& options, const std::string& homeDir) {
    if (!options.home || homeDir.empty()) return;
    const std::string here = crt::_getcwd();
    if (crt::_chdir(homeDir) != 0) return;
    for (std::string& file : options.files) file = FullPath(file, here);
}

std::string FullPath(const std::string& path, const std::string& dir) {
    if (path.empty() || path.front() == '/' || dir.empty()) return path;
    return dir.back() == '/' ? dir + path : dir + '/' + path;
}

}  // namespace vorel
