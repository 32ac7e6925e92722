// vorel-cli: the split from a terminal, without a window.
#include <algorithm>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/JoinCommand.h"
#include "cli/ParseArgs.h"
#include "cli/ProgressLine.h"
#include "cli/SplitCommand.h"
#include "cli/StopSignals.h"
#include "cli/Terminal.h"
#include "cli/TerminalMessages.h"
#include "Version.h"
#include "platform/Language.h"
#include "platform/Runtime.h"
#include "settings/DivSizeFile.h"

namespace {

// Runs the program from the command line: the arguments become either a usage error or a set of
// options; help, version and usage errors are answered at once, and split, join and check go on to
// a shared setup. That setup joins the message writer, the progress line and the signal handling,
// then hands all of it to one command. The progress line is shared: messages, the lost-output
// handler and the signal object refer to the same one. The command's result is the exit status,
// unless a signal stopped it. The help is two fixed texts around a preset list built from the
// preset table at run time.
constexpr const char* kHelpHead = R"(Usage: vorel-cli [-s SIZE | -p PRESET | --pieces N] [-f FORMAT [--no-crc] [--no-script]] [--save] [--no-checksum] [--no-sync] [-r PCT] [-y | -n] [-q] [--[no-]progress] [-d DIR] FILE...
       vorel-cli [-s SIZE | -p PRESET] [--no-checksum] [--no-sync] [-r PCT] [-y | -n] [-q] [-d DIR] --name NAME -
       vorel-cli --join FILE [-o OUT | -o -] [--delete-pieces] [-y | -n] [-q] [--[no-]progress]
       vorel-cli --check FILE [-q] [--[no-]progress]
Cut each FILE into pieces NAME.c00, NAME.c01, ... (at most 100) of the divide size, and
write NAME.bat beside them: a command-prompt script that joins the pieces back together.
NAME.sha256 beside them holds the SHA-256 of every piece and, on its last line, of FILE:
'sha256sum -c --ignore-missing NAME.sha256' checks the pieces before a join, and
'sha256sum -c NAME.sha256' all of them and the restored FILE after it.

Divide size (without -s or -p it is read from dvs.x in the current directory; without
that file it is the default of 1457664 bytes, and no file is written):
  -s, --size SIZE       the divide size: a whole number of bytes from 1 to
                        9223372036854775807, or of units as split -b reads them:
                        K M G T P E (1024, 1024^2, ...; also k m, and KiB ... EiB),
                        KB MB GB TB PB EB (1000, 1000^2, ...; also kB mB) or b (512):
                        -s 700M, -s 1GB. Only the upper-case B is a unit's: 1kb and
                        1g are refused, as split -b refuses them.
)";

// After the preset list.
constexpr const char* kHelpTail = R"(      --pieces N        cut each FILE into exactly N pieces (2 to 100; 9999 with
                        --format numbered), as split -n N cuts it: each of FILE's
                        length / N bytes, the last with the rest as well. A FILE of
                        fewer than N bytes is refused.
      --save            also store the size in dvs.x; FILE may then be left out
      --no-checksum     write no NAME.sha256
      --no-sync         do not wait for the pieces, NAME.sha256 and NAME.bat to reach
                        the disk: faster for scratch work, but a power cut or a stick
                        pulled soon after the completion message may lose them or leave
                        them empty. Without it a FILE is reported split only once all
                        of it is on the disk, and the progress counts what reached it.
  -r, --recovery PCT    also write PAR2 recovery files beside the pieces, NAME.par2 and
                        NAME.volFIRST+COUNT.par2, holding PCT per cent (1 to 100; 10 or
                        10%) of the pieces' size, and never less than one piece's worth:
                        lost or damaged pieces up to that much are rebuilt by vorel-cli
                        --join and --check, and by any PAR2 tool (par2 repair NAME.par2,
                        MultiPar) in the pieces' folder. Each piece is cut into 8 blocks,
                        so bad sectors scattered over several pieces are rebuilt too.

Format of the pieces:
  -f, --format FORMAT   c00 (the default): NAME.c00 to NAME.c99, NAME.bat and NAME.sha256,
                        as the window writes them; joined by NAME.bat, vorel and vorel-cli.
                        numbered: NAME.EXT.001, NAME.EXT.002, ... up to NAME.EXT.9999
                        (three digits up to .999, then four), the whole name kept, with
                        NAME.EXT.sha256, NAME.EXT.crc (filename=, size=, crc32= as the
                        file managers' combine reads it) and NAME.EXT.bat (copy /b of the
                        numbered pieces); joined by
                          cat NAME.EXT.[0-9][0-9][0-9] > NAME.EXT
                        (up to 999 pieces; with more,
                          cat NAME.EXT.[0-9][0-9][0-9] NAME.EXT.[0-9][0-9][0-9][0-9] > NAME.EXT),
                        7z x NAME.EXT.001, the command prompt's NAME.EXT.bat, the file
                        managers' combine (from the .crc), and vorel-cli --join from any
                        of them.
                        --pieces then goes up to 9999.
      --no-crc          with --format numbered: write no NAME.EXT.crc
      --no-script       with --format numbered: write no NAME.EXT.bat

Where the pieces go:
  -d, --output-dir DIR  write the pieces and the script into DIR, an existing
                        directory, instead of beside each FILE; the script, run
                        in DIR, restores the file there. A FILE whose pieces and
                        script do not fit in the free room there is refused
                        before anything is written.

Standard input:
      --name NAME       with FILE '-': split standard input (tar c dir | vorel-cli
                        -s 1G --name backup.tar -) into the pieces of a file NAME,
                        a name without a folder, in the current directory or -d DIR.
                        The pieces are written as the bytes come (there is no
                        free-space check), under temporary names until the stream
                        ends. A stream that would need more than 100 pieces is
                        stopped there, and an empty one refused (exit 1): what it
                        wrote is removed and existing pieces are left as they were.
                        A stream no longer than the divide size is one piece.
                        Existing pieces need -y: standard input is not asked.

Existing pieces:
  -y, --yes             overwrite them without asking
  -n, --no              never overwrite them: that FILE is skipped.
                        Without -y or -n the question is asked on the terminal
                        [y/N]; when standard input is not a terminal, the answer is no.

Output:
  -q, --quiet           show only refusals and failures: no line for a split FILE, no
                        note of an answer given by -y or -n, no progress line unless
                        --progress is given
      --progress        draw the progress line on standard error even when it is not
                        a terminal
      --no-progress     never draw it
                        Without either, a line with the name, per cent, MB/s and the
                        time left is redrawn on standard error when it is a terminal,
                        and cleared before every message.

Joining (on any system):
      --join FILE       restore the file of a set of pieces: FILE is its NAME.bat or
                        any of its pieces. Also joins the numbered pieces of other
                        splitters, NAME.EXT.001, NAME.EXT.002, ... (with NAME.crc beside
                        NAME.001 when there is one), and the sets split writes by
                        default: PREFIXaa, PREFIXab, ..., PREFIX00, ... with -d, and xaa,
                        ... (restored as PREFIX without a last dot, or x). The script is
                        read, never run:
                        only the lines this program writes are accepted. Every piece
                        must be there and, but the last, of one size; the pieces are
                        checked against NAME.sha256 (or NAME.crc) when it is there, and
                        nothing is kept under the restored name when a check fails.
                        The bytes that are checked are the bytes written: a piece
                        that changes while it is read fails the join. A piece that is
                        a link to a file outside the set's folder is refused; the
                        restored file is readable by no one who could not read every
                        piece.
  -o, --output OUT      write the restored file to OUT instead of beside the pieces;
                        into OUT under its own name when OUT is a directory
                        -y and -n answer the question when the restored file exists.
                        OUT '-' writes the joined bytes to standard output, checked as
                        they go; every message then goes to standard error. Bytes
                        already written cannot be taken back: a failed check exits 2.
      --delete-pieces   once the restored file is in place and checked, remove the
                        pieces, the script and the checksum file. A set with nothing
                        to check is refused before anything is written (exit 2). A
                        file of the set that changed since its check is kept (exit 2).
      --check FILE      check the pieces of FILE's set against NAME.sha256 or NAME.crc
                        without writing anything; every bad piece is named.

  -h, --help            show this help and exit
      --version         show the version and exit
  --                    end of the options: every later argument is a FILE, '-' too

Directories are skipped. At most 999 FILEs are split at a time: of more, the last
are left out, named in a line, and the exit status is 1. Each split FILE gets one line on
standard output, "vorel-cli: FILE: 3 pieces (NAME.c00–NAME.c02), NAME.sha256,
NAME.bat"; a refusal, a question or a failure is one line on standard error,
"vorel-cli: FILE: reason". A file failure ends the run.
SIGINT (Ctrl-C) or SIGTERM stops the copy: the pieces of the FILE being split are
removed and it gets no script; no later FILE is split. A stopped --join keeps nothing
under the restored name and no temporary file; the pieces are untouched.

Exit status:
  0   every FILE was split; --join: joined (checked against NAME.sha256 or NAME.crc,
      or a note on standard error says that the set has no checksum file)
  1   at least one FILE was refused, declined or skipped
  2   a file failure ended the run, or a message could not be written; --join: nothing
      joined (a check failed, the answer was no, or a file failure), or with
      --delete-pieces a file of the set could not be removed, or had changed since
      its check and was kept
      --check: 0 every piece matches, 1 the set has no checksum file, 2 a piece is
      damaged or missing (or the set cannot be joined)
  130 SIGINT stopped the split or the join (143: SIGTERM)
  64  the command line could not be run
)";

// "  -p, --preset PRESET   230MB (226250752), ... or 720KB (730112)", every preset of the
// table, wrapped to the width of the rest of the help.
std::string PresetHelp() {
    constexpr std::size_t kWidth = 80;
    // 24 blanks, the width of the "  -p, --preset PRESET   " head below, so continued lines start
    // under the first preset. The fixed help texts use the same column for their descriptions; a
    // change to one needs the others.
    const std::string indent(24, ' ');
    std::string help = "  -p, --preset PRESET   ";
    // Offset in help of the current line's first character, so help.size() - lineStart is the
    // length of the line so far, head or indent included.
    std::size_t lineStart = 0;
    const std::size_t count = std::size(vorel::kDivSizePresets);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& preset = vorel::kDivSizePresets[i];
        // Builds "A (1), B (2) or C (3)": with three presets, index 0 gets a comma (0 + 2 < 3),
        // index 1 gets none (1 + 2 is not below 3) and index 2 gets "or ". Adding 2 to i rather
        // than taking 2 from count keeps the unsigned arithmetic from wrapping when the table has
        // one entry, which is then printed without "or".
        std::string item = std::string(i + 1 == count && i > 0 ? "or " : "") +
                           std::string(preset.name) + " (" + std::to_string(preset.bytes) + ")" +
                           (i + 2 < count ? "," : "");
        const bool first = i == 0;
        // The 1 is the blank that would go before the item, and a line of exactly 80 characters
        // still fits. With items of 18 characters, such as "230MB (226250752),", the line grows
        // from the 24 of the head to 42, 61 and 80, and the fourth item wraps. An item is never
        // cut, so one too long for a line would stick out.
        if (!first && help.size() - lineStart + 1 + item.size() > kWidth) {
            help += "\n";
            // Taken after the line break but before the indent, so that the 24 blanks count
            // towards the width of the new line.
            lineStart = help.size();
            help += indent;
        } else if (!first) {
            help += ' ';
        }
        help += item;
    }
    // Ends the list's last line. The note below starts on a fresh line because of it, and so does
    // the fixed text that follows when there is no note.
    help += "\n";
    // The names that read as sizes with a unit are names all the same: "-p 720KB" is the
    // preset's size, never 720 KB.
    std::string names;
    for (const auto& preset : vorel::kDivSizePresets) {
        // Reads the preset's name as if it were a size, to find the names that mean one number as
        // a preset and another as a size.
        const std::optional<std::int64_t> asSize = vorel::cli::ParseSize(preset.name);
        // Skips names that are no size at all and names whose size equals the preset's bytes, as
        // neither can mislead. 720KB is kept: the preset has 730112 bytes, while KB as the help
        // defines it gives 720000.
        if (!asSize || *asSize == preset.bytes) continue;
        // '\x01' keeps an option and its value on one line; it is a blank in the help.
        names += std::string(names.empty() ? "" : "; ") + "-p\x01" + std::string(preset.name) + " = " +
                 std::to_string(preset.bytes) + " bytes but -s\x01" + std::string(preset.name) + " = " +
                 std::to_string(*asSize);
    }
    // The note appears only when at least one name is ambiguous; otherwise the list ends at the
    // line break above.
    if (!names.empty()) {
        help += indent + "A preset's name is no unit:";
        // Length of the line just begun, counted from the last line break: 24 for the indent and
        // 27 for the sentence, so 51. The loop keeps it up to date from here on.
        std::size_t column = help.size() - help.rfind('\n') - 1;
        // Splitting at blanks gives the units that may wrap. The "; " between entries leaves its
        // semicolon on the word before, and the closing full stop sticks to the last number.
        // '\x01' is no blank to the stream, so an option and its value come out as one word.
        std::istringstream words(names + ".");
        for (std::string word; words >> word;) {
            // The same rule as for the preset items: one blank plus the word must end at or before
            // column 80. The joined option and value are measured as a whole, so they move to the
            // next line together.
            if (column + 1 + word.size() > kWidth) {
                help += "\n" + indent;
                // The word follows the indent directly, without a blank, so the count restarts at
                // 24.
                column = indent.size();
            } else {
                help += ' ';
                ++column;
            }
            // Only now, when the place of the line break is settled, may the marker become a
            // blank. One character replaces another, so the width measured above still holds.
            std::replace(word.begin(), word.end(), '\x01', ' ');
            help += word;
            column += word.size();
        }
        help += "\n";
    }
    return help;
}

}  // namespace

// The order matters: the standard streams and the language come first, then the arguments, then
// the answers that need no setup, and last the objects that the commands share. The return value
// is the exit status described at the end of the help.
int main(int argc, char** argv) {
    using namespace vorel;
    using namespace vorel::cli;
    // A join started with standard error closed would otherwise write its messages into the
    // file it restores, which took that number.
    crt::OpenClosedStandardStreams();
    // Set before the arguments are parsed, so that text looked up through the language module from
    // here on, errors included, is in the user's language.
    vorel::language::SetCurrent(vorel::language::UserLanguage());

    // On Windows both parameters are ignored and the arguments are fetched again from the system,
    // without the program's name. The result must live until main returns, because options below
    // is a reference into it.
    const ParsedArgs parsed = ParseArgs(CommandLineArguments(argc, argv));
    // get_if gives null when the result is not a usage error. When it is one, nothing has been set
    // up yet, so the message goes straight to standard error and the run ends.
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        StandardError() << "vorel-cli: " << error->message << "\n"
                        << "Try 'vorel-cli --help' for more information.\n" << std::flush;
        return kExitUsage;
    }
    // std::get throws if the variant holds something else; the return above has already dealt with
    // the usage error.
    const CliOptions& options = std::get<CliOptions>(parsed);
    // Help and version return from inside the switch, while the other three leave it for the setup
    // below. There is no default: an action without a case here would also fall through, and the
    // choice further down would run it as a split.
    switch (options.action) {
    case CliOptions::Action::Help:
        // The first text ends after the -s option and the last begins with --pieces, so the preset
        // list falls into its place among the divide size options.
        StandardOutput() << kHelpHead << PresetHelp() << kHelpTail << std::flush;
        return kExitSplit;
    case CliOptions::Action::Version:
        StandardOutput() << "vorel-cli " << vorel::kVersion << "\n" << std::flush;
        return kExitSplit;
    case CliOptions::Action::Split:
    case CliOptions::Action::Join:
    case CliOptions::Action::Check:
        break;
    }

    // Comes after the help and version returns, so those two run without it, and before any
    // message of a split, join or check is written.
    vorel::IgnoreBrokenPipes();
    // Standard output carries the joined bytes: every message goes to standard error.
    const bool bytesOnOutput = options.output == kStandardOutputName;
    // Standard input that carries the data of a split cannot also answer the question.
    const bool bytesOnInput = !options.streamName.empty();
    // With -o - both message streams are standard error. The last argument says whether a question
    // may be asked: it takes a terminal on standard input that does not also carry the data. With
    // --name NAME - it is false even at a terminal.
    TerminalMessages messages(bytesOnOutput ? StandardError() : StandardOutput(), StandardError(), StandardInput(),
                              options.overwrite, StandardInputIsTerminal() && !bytesOnInput);
    // The first flag must describe the stream chosen as the first one above, hence the same
    // condition again. Each stream is judged by itself: with output sent to a file and errors on a
    // console, the flags are false and true.
    messages.EscapeControlCharacters(bytesOnOutput ? StandardErrorIsTerminal() : StandardOutputIsTerminal(),
                                     StandardErrorIsTerminal());
    messages.SetQuiet(options.quiet);
    // Gets the function rather than its result, so the width can be asked for again later. The
    // object is made even when no line will be drawn, because the handler below and the end of
    // main call Clear on it.
    ProgressLine progressLine(StandardError(), StandardErrorColumns);
    // A reader of standard output that has gone (| head -1) ends the run at the line it did not
    // take, as it ends the tools beside this one: each line follows a file that is complete.
    messages.OnLostOutput([&progressLine] {
        // Any other failure to write is left to the usual handling. On Windows this test is always
        // false, so the handler does nothing there.
        if (!StandardOutputIsAClosedPipe()) return;
        // Has to come first: the next call ends the process, and the Clear at the end of main is
        // not reached.
        progressLine.Clear();
        EndAsOnAClosedPipe();
    });
    // An explicit --progress or --no-progress wins over everything else: -q --progress draws the
    // line, even into a file. Without either, it is drawn only when standard error is a terminal
    // and -q was not given.
    const bool drawProgress = options.progress.value_or(!options.quiet && StandardErrorIsTerminal());
    // Lets the messages take the line into account, since both may write to the same terminal.
    // Without a drawn line they are not told of one.
    if (drawProgress) messages.SetProgressLine(&progressLine);
    vorel::SplitProgress* progress = drawProgress ? &progressLine : nullptr;
    // Stands between the command and the progress line: the commands are given &stops, and this
    // object holds the pointer to the line, which is null when nothing is to be drawn.
    StopOnSignals stops(progress);
    int status = options.action == CliOptions::Action::Join    ? RunJoinCommand(options, messages, &stops)
                 : options.action == CliOptions::Action::Check ? RunCheckCommand(options, messages, &stops)
                                                               : RunSplitCommand(options, messages, &stops);
    // A stopped command reports one general status, replaced here by the signal's own, by the help
    // 130 for SIGINT and 143 for SIGTERM (128 plus the signal's number). Any other status stays
    // even if a signal came, so a command that ended by itself keeps its result. When no signal
    // status is recorded, the general one is returned.
    if (status == kExitStopped && stops.ExitStatus() != 0) status = stops.ExitStatus();
    // Runs for every outcome of a command, so that no half-drawn line is left on the terminal when
    // the program returns.
    progressLine.Clear();
    return status;
}
