#pragma once
#include <string>
#include <variant>
#include <vector>

namespace vorel {

// What the desktop program was asked to do on its command line.
struct ProgramOptions {
    enum class Action { Window, Split, Join, Help, Version };
    Action action = Action::Window;
    std::vector<std::string> files;  // as given, in order (Split)
    bool home = false;               // --home: start in the home directory, settings in XDG
    std::string joinFile;            // --join FILE: a rejoin script or any piece (Join)
};

// A command line the program cannot run; message is one line without the program name.
struct ProgramUsageError {
    std::string message;
};

using ParsedProgramArgs = std::variant<ProgramOptions, ProgramUsageError>;

// Parses the arguments that follow the program name, after the toolkit has taken its own.
// No argument: the window. FILEs: they are split at once. --help and --version end the parsing;
// "--" ends the options, so that later arguments are files even with a leading '-'.
ParsedProgramArgs ParseProgramArgs(const std::vector<std::string>& args);

// --home: the files as full paths from the current directory, then the home directory made
// current, so that the program starts there as it does from the desktop's menu. The current
// directory stays when the home directory cannot be entered.
void StartInHome(ProgramOptions& options, const std::string& homeDir);

// The text of `vorel --help`.
extern const char* const kProgramHelp;

}  // namespace vorel
