#pragma once
#include <iosfwd>
#include <string>

#include "cli/ParseArgs.h"
#include "platform/File.h"
#include "platform/MessageService.h"
#include "split/Messages.h"

namespace vorel::cli {

class ProgressLine;

// The engine's message boxes on a terminal: each box becomes "caption: text" with its CR LF
// line breaks as line feeds. The completion message goes to out, everything else to err.
// The overwrite question is answered by the policy, or on the terminal when it is Ask.
class TerminalMessages : public MessageService {
public:
    TerminalMessages(std::ostream& out, std::ostream& err, std::istream& in, OverwriteAnswer policy,
                     bool inputIsTerminal);

    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;

    // Reports a file failure as the window does: the file's name and the reason.
    void ReportFailure(const CFileException& failure);
    // A note of the program's own, on err.
    void Note(const std::string& text);

    // Shows the control characters of the texts written to out and to err escaped (a name may
    // hold any of them, and a terminal would act on them); for the streams that are terminals.
    void EscapeControlCharacters(bool out, bool err) {
        m_escapeOut = out;
        m_escapeErr = err;
    }
    // When a message could not be written (a closed pipe, a full disk), says so on err where it
    // still can, once, and returns true.
    bool ReportLostOutput();

    // The progress line that every message clears first; null for none.
    void SetProgressLine(ProgressLine* line) { m_progressLine = line; }

    // How many completion messages were shown: one per file that was split.
    int Completions() const { return m_completions; }

    // "caption: text\n" with every CR LF of text turned into a line feed.
    static std::string FormatBox(const std::string& text, const std::string& caption);

private:
    int AnswerQuestion();
    void ClearProgress();
    std::string ForErr(const std::string& text) const;

    std::ostream& m_out;
    std::ostream& m_err;
    std::istream& m_in;
    OverwriteAnswer m_policy;
    bool m_inputIsTerminal;
    int m_completions = 0;
    ProgressLine* m_progressLine = nullptr;
    bool m_escapeOut = false;
    bool m_escapeErr = false;
    bool m_lossReported = false;
};

// text with every control character shown as \xHH (C1 controls, two bytes in UTF-8, as
// \u0080 to \u009F), except the CR LF pairs that break the lines of a message.
std::string EscapedForTerminal(const std::string& text);

// The text of the message shown once for every file that was split.
inline constexpr const char* kCompletionText = messages::kSplitDone;

}  // namespace vorel::cli
