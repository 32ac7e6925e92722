#include "cli/TerminalMessages.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <string_view>

#include "platform/Runtime.h"

#include "cli/ProgressLine.h"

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

void TerminalMessages::ClearProgress() {
    if (m_progressLine != nullptr) m_progressLine->Clear();
}

int TerminalMessages::MessageBox(const std::string& text, const std::string& caption,
                                 unsigned type) {
    ClearProgress();
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        m_err << FormatBox(text, caption);
        return AnswerQuestion();
    }
    if (text == kCompletionText) {
        ++m_completions;
        m_out << FormatBox(text, caption) << std::flush;
        return IDOK;
    }
    if (text.starts_with(messages::kJoinDone)) {
        m_out << FormatBox(text, caption) << std::flush;
        return IDOK;
    }
    m_err << FormatBox(text, caption) << std::flush;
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
        m_err << '\n';  // end of input: the prompt's line is left open
        Note("no answer: no");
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
    m_err << FormatBox(DescribeFileFailure(failure), kFileFailureCaption) << std::flush;
}

void TerminalMessages::Note(const std::string& text) {
    ClearProgress();
    m_err << "vorel-cli: " << text << '\n' << std::flush;
}

}  // namespace vorel::cli
