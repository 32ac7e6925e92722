#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <algorithm>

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
  0   every FILE was split; --join: joined (checked against NAME.sha256 or NAME.crc,
      or a box said that the set has no checksum file)
  1   at least one FILE was skipped, refused or declined
  2   a file failure ended the run; --join: nothing joined
  130 the split was stopped: SIGINT or the cancel button (143: SIGTERM)
  64  the command line could not be run

vorel-cli does the same split from a terminal, without a window.
)";

namespace {

// Arguments are bytes in the system's encoding, which need not be valid UTF-8. Each byte becomes
// one character of the same value, so that every name comes back unchanged; the options are ASCII
// and read the same either way.
QString FromBytes(const std::string& arg) {
    return QString::fromLatin1(arg.data(), static_cast<qsizetype>(arg.size()));
}
std::string ToBytes(const QString& arg) { return arg.toLatin1().toStdString(); }

// Stands after the arguments read, so that a trailing --join is seen as waiting for its FILE
// rather than as a failure; no argument holds a NUL, so it is told from every real one.
const QString kAfterLast(1, QChar(u'\0'));

// What the parser makes of the first `count` arguments.
struct Reading {
    bool understood = false;  // every option known and given as it takes it
    bool help = false;
    bool version = false;
    bool home = false;
    bool joinAwaitsFile = false;  // the last argument read is --join, without its FILE
    std::vector<std::string> joinFiles;
    std::vector<std::string> files;

    std::size_t JoinsGiven() const { return joinFiles.size() + (joinAwaitsFile ? 1 : 0); }
    // Whether the argument that made this reading ends the command line, as --help does, or
    // makes it a usage error: nothing after it changes the outcome.
    bool Ends() const {
        const auto empty = [](const std::string& name) { return name.empty(); };
        return !understood || help || version || JoinsGiven() > 1 ||
               std::any_of(joinFiles.begin(), joinFiles.end(), empty) ||
               std::any_of(files.begin(), files.end(), empty);
    }
};

Reading Read(const std::vector<std::string>& args, std::size_t count) {
    // One-dash words are clusters of one-letter options, the parser's default; -h is the only one.
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption home(QStringLiteral("home"));
    const QCommandLineOption join(QStringLiteral("join"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, version, home, join});

    QStringList line{QStringLiteral("vorel")};
    for (std::size_t i = 0; i < count; ++i) line.append(FromBytes(args[i]));
    line.append(kAfterLast);

    Reading reading;
    reading.understood = parser.parse(line);
    reading.help = parser.isSet(help);
    reading.version = parser.isSet(version);
    reading.home = parser.isSet(home);
    for (const QString& file : parser.values(join)) {
        if (file == kAfterLast) reading.joinAwaitsFile = true;
        else reading.joinFiles.push_back(ToBytes(file));
    }
    for (const QString& file : parser.positionalArguments())
        if (file != kAfterLast) reading.files.push_back(ToBytes(file));
    return reading;
}

// The outcome of a command line whose argument `last` ended it (Reading::Ends).
ParsedProgramArgs EndedBy(const std::string& last, const Reading& reading) {
    const ProgramUsageError unknown{"unknown option '" + last + "'"};
    if (!reading.understood) return unknown;
    if (reading.JoinsGiven() > 1) return ProgramUsageError{"give '--join' only once"};
    for (const std::string& file : reading.joinFiles)
        if (file.empty()) return ProgramUsageError{"option '--join' needs a FILE"};
    for (const std::string& file : reading.files)
        if (file.empty()) return ProgramUsageError{"empty file name"};
    ProgramOptions options;
    options.files = reading.files;
    options.home = reading.home;
    // The parser takes -hh for -h twice; no option of this program is spelled so.
    if (last == "-h" || last == "--help") options.action = ProgramOptions::Action::Help;
    else if (last == "--version") options.action = ProgramOptions::Action::Version;
    else return unknown;
    return options;
}

}  // namespace

ParsedProgramArgs ParseProgramArgs(const std::vector<std::string>& args) {
    // The arguments count in order: --help or --version ends the command line, and the first
    // argument that cannot be run is the one reported, whatever follows it. The parser reads a
    // whole line, so the shortest beginning that ends it is looked for; once a beginning ends
    // the line every longer one does.
    const Reading whole = Read(args, args.size());
    if (whole.Ends()) {
        std::size_t shortest = 1, longest = args.size();
        while (shortest < longest) {
            const std::size_t middle = shortest + (longest - shortest) / 2;
            if (Read(args, middle).Ends()) longest = middle;
            else shortest = middle + 1;
        }
        return EndedBy(args[shortest - 1], Read(args, shortest));
    }
    if (whole.joinAwaitsFile) return ProgramUsageError{"option '--join' needs a FILE"};

    ProgramOptions options;
    options.home = whole.home;
    if (!whole.joinFiles.empty()) {
        if (!whole.files.empty())
            return ProgramUsageError{"--join takes one FILE: '" + whole.files.front() + "' is one more"};
        options.action = ProgramOptions::Action::Join;
        options.joinFile = whole.joinFiles.front();
        return options;
    }
    options.files = whole.files;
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
