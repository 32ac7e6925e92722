#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "cli/ParseArgs.h"
#include "platform/File.h"
#include "platform/MessageService.h"

namespace vorel::cli {

class ProgressLine;

// The engine's messages on a terminal, on the stream their kind picks: a split's or a join's
// completion, a check found good and a set removed on out (not when quiet); refusals, notices,
// questions and failures on err. What the split, the join and the check say about a file becomes
// one line that names it, "vorel-cli: NAME: ..."; the boxes of no file are shown whole,
// "caption: text". The overwrite question is answered by
// the policy, or on the terminal when it is Ask.
class TerminalMessages : public MessageService {
public:
    TerminalMessages(std::ostream& out, std::ostream& err, std::istream& in, OverwriteAnswer policy,
                     bool inputIsTerminal);

    // A box of no kind: a question, or a notice shown whole on err.
    Answer MessageBox(const std::string& text, const std::string& caption, BoxType type) override;
    Answer Show(const Box& box) override;

    // Reports a file failure: "vorel-cli: FILE: reason", and what was done about it.
    void ReportFailure(const CFileException& failure);
    // A note of the program's own on err, "vorel-cli: text"; not shown when quiet.
    void Note(const std::string& text);
    // A refusal or failure of the program's own on err, "vorel-cli: text"; shown when quiet too.
    void Complain(const std::string& text);
    // The same about a file: "vorel-cli: NAME: reason", reason on one line.
    void ComplainAbout(const std::string& path, const std::string& reason);

    // Quiet: only refusals and failures are shown (-q).
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    // How a file named by its full path is called in the lines: as the command line first gave it.
    void NameAs(const std::string& path, const std::string& shown) { m_shownNames.emplace(path, shown); }
    // The same for every file directly in folder (a full path with its trailing separator): shown
    // as its name after shownFolder ("" or a folder as the command line gave it, with its separator).
    void NameFilesInAs(const std::string& folder, const std::string& shownFolder) {
        m_shownFolders.emplace_back(folder, shownFolder);
    }

    // Shows the control characters of the texts written to out and to err escaped (a name may
    // hold any of them, and a terminal would act on them); for the streams that are terminals.
    void EscapeControlCharacters(bool out, bool err) {
        m_escapeOut = out;
        m_escapeErr = err;
    }
    // When a message could not be written (a closed pipe, a full disk), says so on err where it
    // still can, once, and returns true.
    bool ReportLostOutput();

    // What is done when a line could not be written to out: ended is called (a closed pipe ends
    // the program there, quietly); without it, ReportLostOutput tells of it later.
    void OnLostOutput(std::function<void()> ended) { m_outLost = std::move(ended); }

    // The progress line that every message clears first; null for none.
    void SetProgressLine(ProgressLine* line) { m_progressLine = line; }

    // "caption: text\n" with every CR LF of text turned into a line feed.
    static std::string FormatBox(const std::string& text, const std::string& caption);
    // text on one line: each run of CR LF pairs becomes one space.
    static std::string OneLine(const std::string& text);
    // bytes in the largest binary unit it reaches, to three figures: "7.00 MiB", "71.7 KiB".
    static std::string SizeWithUnit(std::uint64_t bytes);
    // The shortest -s value of a unit that is at least bytes: "7M" for 7340032, "72K" for 73408.
    static std::string SmallestSizeArgument(std::uint64_t bytes);
    // What follows the refusal of a source that needs more pieces than its format holds:
    // " (7.00 MiB: -s 7M; or -f numbered, up to 9999 pieces)"; empty for smallest 0.
    static std::string SmallestSizeHint(std::uint64_t smallest, int pieceLimit);
    // "3 pieces (photos.c00–photos.c02), photos.sha256, photos.bat": what a split wrote.
    static std::string DescribeOutputs(const std::vector<std::string>& outputs, std::size_t pieces);

private:
    Answer AnswerQuestion(const Box& box);
    void ClearProgress();
    std::string ForErr(const std::string& text) const;
    std::string ForOut(const std::string& text) const;
    std::string ShownName(const std::string& path) const;

    std::ostream& m_out;
    std::ostream& m_err;
    std::istream& m_in;
    OverwriteAnswer m_policy;
    bool m_inputIsTerminal;
    bool m_quiet = false;
    std::map<std::string, std::string> m_shownNames;
    std::vector<std::pair<std::string, std::string>> m_shownFolders;
    ProgressLine* m_progressLine = nullptr;
    bool m_escapeOut = false;
    bool m_escapeErr = false;
    bool m_lossReported = false;
    std::function<void()> m_outLost;
};

// text with every control character shown as \xHH (C1 controls, two bytes in UTF-8, as
// \u0080 to \u009F), except the CR LF pairs that break the lines of a message.
std::string EscapedForTerminal(const std::string& text);

}  // namespace vorel::cli
