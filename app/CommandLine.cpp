#include "app/CommandLine.h"

#include "platform/Runtime.h"

namespace vorel {

const char* const kProgramHelp = R"(Usage: vorel [--home] [FILE...]
       vorel --join FILE
Without FILE, open the Vorel window: drop files on it and press Go to cut each into
pieces NAME.c00, NAME.c01, ... and write NAME.bat, the script that joins them back.

With FILEs, split them straight away, as if they had been dropped on the window and
Go pressed: directories are skipped, at most 999 FILEs are taken, and every warning,
question and completion message comes up as a box. The program ends when the last
FILE is done. The file managers' "Vorel" actions start it this way.

The divide size is read from dvs.x in the current directory (the window's settings
dialog changes it); the default of 1457664 bytes is written when the file is missing.
With --home, dvs.x is $XDG_CONFIG_HOME/vorel/dvs.x (~/.config/vorel/dvs.x when
XDG_CONFIG_HOME is unset), and the folder is created when it is missing.

      --join FILE  restore the file of a set of pieces instead: FILE is its NAME.bat or
                 any of its pieces (or NAME.EXT.001 of other splitters). The pieces are
                 checked against NAME.sha256 (or NAME.crc) when it is there, and nothing
                 is kept when a check fails; boxes tell the outcome, as vorel-cli --join
                 does on a terminal. The file managers' join actions start it this way.
      --home     start as from the desktop's menu and the file managers' actions: in
                 the home directory, with the desktop's settings folder; relative FILEs
                 are still taken from the current directory
  -h, --help     show this help and exit
      --version  show the version and exit
  --             end of the options: every later argument is a FILE

Exit status, as vorel-cli's:
  0   every FILE was split; --join: joined, and checked against NAME.sha256 or NAME.crc
  1   at least one FILE was skipped, refused or declined; --join: joined, but the set
      has no checksum file, so nothing could be checked
  2   a file failure ended the run; --join: nothing joined
  130 the split was stopped: SIGINT or the cancel button (143: SIGTERM)
  64  the command line could not be run

vorel-cli does the same split from a terminal, without a window.
)";

ParsedProgramArgs ParseProgramArgs(const std::vector<std::string>& args) {
    ProgramOptions options;
    bool optionsEnded = false;
    bool join = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
        if (arg == "--join" || arg.starts_with("--join=")) {
            if (join) return ProgramUsageError{"give '--join' only once"};
            join = true;
            if (arg.size() > 6) {
                options.joinFile = arg.substr(7);
            } else if (i + 1 < args.size()) {
                options.joinFile = args[++i];
            }
            if (options.joinFile.empty()) return ProgramUsageError{"option '--join' needs a FILE"};
            continue;
        }
        return ProgramUsageError{"unknown option '" + arg + "'"};
    }
    if (join) {
        if (!options.files.empty())
            return ProgramUsageError{"--join takes one FILE: '" + options.files.front() + "' is one more"};
        options.action = ProgramOptions::Action::Join;
        return options;
    }
    if (!options.files.empty()) options.action = ProgramOptions::Action::Split;
    return options;
}

void StartInHome(ProgramOptions& options, const std::string& homeDir) {
    if (!options.home || homeDir.empty()) return;
    const std::string here = crt::_getcwd();
    if (crt::_chdir(homeDir) != 0) return;
    for (std::string& file : options.files) file = crt::FullPath(file, here);
    if (!options.joinFile.empty()) options.joinFile = crt::FullPath(options.joinFile, here);
}

}  // namespace vorel
