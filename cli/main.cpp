// vorel-cli: the split from a terminal, without a window.
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/ParseArgs.h"
#include "cli/ProgressLine.h"
#include "cli/SplitCommand.h"
#include "cli/Terminal.h"
#include "cli/TerminalMessages.h"
#include "Version.h"
#include "settings/DivSizeFile.h"

namespace {

constexpr const char* kHelpHead = R"(Usage: vorel-cli [-s BYTES | -p PRESET] [--save] [-y | -n] [--[no-]progress] FILE...
Cut each FILE into pieces NAME.c00, NAME.c01, ... (at most 100) of the divide size, and
write NAME.bat beside them: a command-prompt script that joins the pieces back together.

Divide size (without -s or -p it is read from dvs.x in the current directory, which is
created with the default of 1457664 bytes when it is missing):
  -s, --size BYTES      the divide size in bytes, a whole number from 1 to 2147483647
)";

// After the preset list.
constexpr const char* kHelpTail = R"(      --save            also store the size in dvs.x; FILE may then be left out

Existing pieces:
  -y, --yes             overwrite them without asking
  -n, --no              never overwrite them: that FILE is skipped.
                        Without -y or -n the question is asked on the terminal
                        [y/N]; when standard input is not a terminal, the answer is no.

Progress:
      --progress        draw the progress line on standard error even when it is not
                        a terminal
      --no-progress     never draw it
                        Without either, a line with the name, per cent, MB/s and the
                        time left is redrawn on standard error when it is a terminal,
                        and cleared before every message.

  -h, --help            show this help and exit
      --version         show the version and exit
  --                    end of the options: every later argument is a FILE

Directories are skipped. At most 999 FILEs at a time. Every message is written as
"caption: text"; the completion message of each split FILE goes to standard output,
warnings, questions and failures to standard error. A file failure ends the run.

Exit status:
  0   every FILE was split
  1   at least one FILE was refused, declined or skipped
  2   a file failure ended the run
  64  the command line could not be run
)";

// "  -p, --preset PRESET   230MB (226250752), ... or 720KB (730112)", every preset of the
// table, wrapped to the width of the rest of the help.
std::string PresetHelp() {
    constexpr std::size_t kWidth = 80;
    const std::string indent(24, ' ');
    std::string help = "  -p, --preset PRESET   ";
    std::size_t lineStart = 0;
    const std::size_t count = std::size(vorel::kDivSizePresets);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& preset = vorel::kDivSizePresets[i];
        std::string item = std::string(i + 1 == count && i > 0 ? "or " : "") +
                           std::string(preset.name) + " (" + std::to_string(preset.bytes) + ")" +
                           (i + 2 < count ? "," : "");
        const bool first = i == 0;
        if (!first && help.size() - lineStart + 1 + item.size() > kWidth) {
            help += "\n";
            lineStart = help.size();
            help += indent;
        } else if (!first) {
            help += ' ';
        }
        help += item;
    }
    return help + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vorel::cli;

    const ParsedArgs parsed = ParseArgs(CommandLineArguments(argc, argv));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        StandardError() << "vorel-cli: " << error->message << "\n"
                        << "Try 'vorel-cli --help' for more information.\n" << std::flush;
        return kExitUsage;
    }
    const CliOptions& options = std::get<CliOptions>(parsed);
    switch (options.action) {
    case CliOptions::Action::Help:
        StandardOutput() << kHelpHead << PresetHelp() << kHelpTail << std::flush;
        return kExitSplit;
    case CliOptions::Action::Version:
        StandardOutput() << "vorel-cli " << vorel::kVersion << "\n" << std::flush;
        return kExitSplit;
    case CliOptions::Action::Split:
        break;
    }

    TerminalMessages messages(StandardOutput(), StandardError(), StandardInput(), options.overwrite,
                              StandardInputIsTerminal());
    ProgressLine progressLine(StandardError(), StandardErrorColumns);
    const bool drawProgress = options.progress.value_or(StandardErrorIsTerminal());
    if (drawProgress) messages.SetProgressLine(&progressLine);
    const int status = RunSplitCommand(options, messages, drawProgress ? &progressLine : nullptr);
    progressLine.Clear();
    return status;
}
