#include "cli/TerminalMessages.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <string_view>

#include "platform/Runtime.h"

#include "cli/ProgressLine.h"
#include "cli/StopSignals.h"

namespace vorel::cli {

TerminalMessages::TerminalMessages(std::ostream& out, std::ostream& err, std::istream& in,
                                   OverwriteAnswer policy, bool inputIsTerminal)
    : m_out(out), m_err(err), m_in(in), m_policy(policy), m_inputIsTerminal(inputIsTerminal) {}

std::string TerminalMessages::FormatBox(const std::string& text, const std::string& caption) {
    std::string line = caption + ": ";
    line.reserve(line.size() + text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        line += text[i];
    }
    line += '\n';
    return line;
}

std::string EscapedForTerminal(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            shown += "\r\n";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xF];
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            const auto code = static_cast<unsigned char>(text[++i]);
            shown += "\\u00";
            shown += kHex[code >> 4];
            shown += kHex[code & 0xF];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::string TerminalMessages::ForErr(const std::string& text) const {
    return m_escapeErr ? EscapedForTerminal(text) : text;
}

bool TerminalMessages::ReportLostOutput() {
    const bool lost = !m_out.good() || !m_err.good();
    if (lost && !m_lossReported) {
        m_lossReported = true;
        m_err.clear();
        ClearProgress();
        m_err << "vorel-cli: cannot write to standard " << (m_out.good() ? "error" : "output")
              << ": some messages were lost\n"
              << std::flush;
    }
    return lost;
}

void TerminalMessages::ClearProgress() {
    if (m_progressLine != nullptr) m_progressLine->Clear();
}

int TerminalMessages::MessageBox(const std::string& text, const std::string& caption,
                                 unsigned type) {
    ClearProgress();
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        m_err << FormatBox(ForErr(text), caption);
        return AnswerQuestion();
    }
    const bool completion = text == kCompletionText;
    // What was asked for happened: the outcome a script reads on standard output.
    if (completion || text.starts_with(messages::kJoinDone) || text.starts_with(messages::kCheckGood) ||
        text.starts_with(messages::kJoinPiecesDeleted)) {
        if (completion) ++m_completions;
        m_out << FormatBox(m_escapeOut ? EscapedForTerminal(text) : text, caption) << std::flush;
        return IDOK;
    }
    m_err << FormatBox(ForErr(text), caption) << std::flush;
    return IDOK;
}

int TerminalMessages::AnswerQuestion() {
    switch (m_policy) {
    case OverwriteAnswer::Yes:
        Note("answered yes (-y)");
        return IDYES;
    case OverwriteAnswer::No:
        Note("answered no (-n)");
        return IDNO;
    case OverwriteAnswer::Ask:
        break;
    }
    if (!m_inputIsTerminal) {
        Note("standard input is not a terminal: answered no (give -y to overwrite)");
        return IDNO;
    }
    m_err << "[y/N] " << std::flush;
    std::string reply;
    if (!std::getline(m_in, reply)) {
        m_err << '\n';  // end of input or a stop: the prompt's line is left open
        // Ctrl-C at the question stops the run; the engine hears it, and says so, at once.
        if (CaughtStopSignal() == 0) Note("no answer: no");
        return IDNO;
    }
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t first = 0;
    std::size_t last = reply.size();
    while (first < last && isBlank(reply[first])) ++first;
    while (last > first && isBlank(reply[last - 1])) --last;
    const std::string_view word = std::string_view(reply).substr(first, last - first);
    return crt::EqualsIgnoringAsciiCase(word, "y") || crt::EqualsIgnoringAsciiCase(word, "yes")
               ? IDYES
               : IDNO;
}

void TerminalMessages::ReportFailure(const CFileException& failure) {
    ClearProgress();
    m_err << FormatBox(ForErr(DescribeFileFailure(failure)), kFileFailureCaption) << std::flush;
}

void TerminalMessages::Note(const std::string& text) {
    ClearProgress();
    m_err << "vorel-cli: " << ForErr(text) << '\n' << std::flush;
}

}  // namespace vorel::cli
