/*
 * Turns the boxes of a split, a join or a check into text on two streams and answers their
 * questions. Show picks the stream by the kind of box, and MessageBox builds a Box and goes the
 * same way. Text about a file is put under its shown name, escaped where the stream needs it, and
 * printed after the progress line is cleared. AnswerQuestion reads m_in only when the policy
 * leaves the answer open and input is a terminal. Write errors stay in the state of the streams,
 * where ReportLostOutput looks for them.
 */
#include "cli/TerminalMessages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <istream>
#include <ostream>
#include <string_view>

#include "platform/Runtime.h"
#include "split/Limits.h"

#include "cli/ProgressLine.h"
#include "cli/StopSignals.h"
#include "split/Messages.h"

namespace vorel::cli {

// The streams are held by reference and must outlive this object.
TerminalMessages::TerminalMessages(std::ostream& out, std::ostream& err, std::istream& in,
                                   OverwriteAnswer policy, bool inputIsTerminal)
    : m_out(out), m_err(err), m_in(in), m_policy(policy), m_inputIsTerminal(inputIsTerminal) {}

std::string TerminalMessages::FormatBox(const std::string& text, const std::string& caption) {
    std::string line = caption + ": ";
    line.reserve(line.size() + text.size() + 1);
    // Only a CR right before a LF is dropped; the LF itself is copied on the next turn, and a CR
    // on its own stays.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        line += text[i];
    }
    line += '\n';
    return line;
}

// Backslashes already in the text are left alone, so the result is for reading and cannot be
// turned back. An ESC byte (0x1B) shows as \x1b, and a line feed without its CR as \x0a.
std::string EscapedForTerminal(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test for c <
        // 0x20, which would break up UTF-8 names.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            shown += "\r\n";
            // Steps over the LF as well, which would otherwise be escaped on the next turn.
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
    // Taken before the clear below, which wipes what m_err knows of its own failure.
    const bool lost = !m_out.good() || !m_err.good();
    if (lost && !m_lossReported) {
        m_lossReported = true;
        // A failed stream drops whatever is written to it, so its state is reset for this one try.
        m_err.clear();
        ClearProgress();
        // With m_err just reset, only m_out can decide the word; when both had failed, the line
        // names output.
        m_err << "vorel-cli: cannot write to standard " << (m_out.good() ? "error" : "output")
              << ": some messages were lost\n"
              << std::flush;
    }
    return lost;
}

void TerminalMessages::ClearProgress() {
    if (m_progressLine != nullptr) m_progressLine->Clear();
}

namespace {

// The program's own words in the lines about a file, each in one place.
constexpr const char* kPieces = " pieces (";
constexpr const char* kOnePiece = "1 piece (";
constexpr const char* kPieceRange = "–";
// Followed by the first output that exists.
constexpr const char* kAnsweredYes = "replacing the existing pieces (-y): ";
constexpr const char* kAnsweredNo = "not split: the existing pieces are kept (-n): ";
constexpr const char* kNotATerminal =
    "not split: standard input is not a terminal to ask on (give -y to overwrite)";
constexpr const char* kNoAnswer = "no answer: not split";
// After the first existing output, before the outputs a yes replaces that the program did not
// write; and after them, once they are replaced.
constexpr const char* kNotOurs = "; not written by Vorel: ";
constexpr const char* kNotOursLost = " (what they held is lost)";
constexpr const char* kAskYesNo = " [y/N] ";
// The same about the join's question, whether the restored file may be replaced.
constexpr const char* kJoinAnsweredYes = "replacing the existing file (-y)";
constexpr const char* kJoinAnsweredNo = "not joined: the existing file is kept (-n)";
constexpr const char* kJoinNotATerminal =
    "not joined: standard input is not a terminal to ask on (give -y to overwrite)";
constexpr const char* kJoinNoAnswer = "no answer: not joined";
// The same about a question that names no file: it is shown whole.
constexpr const char* kAnsweredYesWhole = "answered yes (-y)";
constexpr const char* kAnsweredNoWhole = "answered no (-n)";
constexpr const char* kNotATerminalWhole = "standard input is not a terminal: answered no (give -y to overwrite)";
constexpr const char* kNoAnswerWhole = "no answer: no";
// No leading space here: FormatBox has ended its line, so this prompt starts a new one, while
// kAskYesNo follows the question on the same line.
constexpr const char* kAskYesNoWhole = "[y/N] ";

}  // namespace

std::string TerminalMessages::SizeWithUnit(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    int unit = 0;
    double value = static_cast<double>(bytes) / 1024;
    while (unit + 1 < static_cast<int>(std::size(kUnits)) && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    char shown[32];
    // Fewer decimals as the number grows: 73408 bytes are 71.6875 KiB and show as "71.7 KiB",
    // while 524288 show as "512 KiB".
    std::snprintf(shown, sizeof shown, value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s",
                  value, kUnits[unit]);
    return shown;
}

std::string TerminalMessages::SmallestSizeArgument(std::uint64_t bytes) {
    static constexpr const char* kLetters = "KMGTPE";
    if (bytes < 1024) return std::to_string(bytes);
    std::uint64_t unit = 1024;
    int letter = 0;
    // Dividing bytes asks whether the next unit is reached without computing that unit. For
    // 7340032, 7168 >= 1024 moves from K to M, and 7168 >= 1048576 fails, which leaves 7M. The
    // unit is the largest that fits, not the closest: 1048577 gives 2M, not 1025K.
    while (letter + 1 < 6 && bytes / 1024 >= unit) {
        unit *= 1024;
        ++letter;
    }
    // Rounded up: the size given must not be below the smallest.
    return std::to_string(bytes / unit + (bytes % unit != 0 ? 1 : 0)) + kLetters[letter];
}

std::string TerminalMessages::SmallestSizeHint(std::uint64_t smallest, int pieceLimit) {
    // Show appends the result to every refusal or notice about a file, so a box without a smallest
    // size must add nothing.
    if (smallest == 0) return {};
    std::string hint = " (" + SizeWithUnit(smallest) + ": -s " + SmallestSizeArgument(smallest);
    // The default format's hundred pieces are the description's; the numbered format holds more.
    if (pieceLimit == kMaxPieces) hint += "; or -f numbered, up to " + std::to_string(kMaxNumberedPieces) + " pieces";
    return hint + ")";
}

std::string TerminalMessages::OneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "a", CR LF, CR LF, "b" the inner loop moves i from 1 to 3, the last pair; the step
        // after it lands on that pair's LF, and one space stands for both.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            while (i + 3 < text.size() && text[i + 2] == '\r' && text[i + 3] == '\n') i += 2;
            ++i;
            line += ' ';
            continue;
        }
        line += text[i];
    }
    return line;
}

std::string TerminalMessages::DescribeOutputs(const std::vector<std::string>& outputs, std::size_t pieces) {
    // The pieces must come first in outputs and in order, since only the first and the last of
    // them are named. The check also keeps front() and outputs[pieces - 1] within the list.
    if (pieces == 0 || pieces > outputs.size()) return {};
    using messages::NameInText;
    std::string text = pieces == 1 ? kOnePiece + NameInText(outputs.front()) + ")"
                                   : std::to_string(pieces) + kPieces + NameInText(outputs.front()) + kPieceRange +
                                         NameInText(outputs[pieces - 1]) + ")";
    for (std::size_t i = pieces; i < outputs.size(); ++i) text += ", " + NameInText(outputs[i]);
    return text;
}

std::string TerminalMessages::ShownName(const std::string& path) const {
    // A name given for the exact path wins over any folder, and folders are tried in the order
    // they were added.
    const auto found = m_shownNames.find(path);
    if (found != m_shownNames.end()) return messages::NameInText(found->second);
    for (const auto& [folder, shown] : m_shownFolders) {
        // Only files directly in the folder match. With "/a/out/" shown as "out/", "/a/out/x.c00"
        // becomes "out/x.c00", but "/a/out/sub/x" has a separator left and falls through to the
        // full path.
        if (path.size() <= folder.size() || !path.starts_with(folder)) continue;
        const std::string name = path.substr(folder.size());
        if (std::none_of(name.begin(), name.end(), crt::IsPathSeparator)) return messages::NameInText(shown + name);
    }
    return messages::NameInText(path);
}

std::string TerminalMessages::ForOut(const std::string& text) const {
    return m_escapeOut ? EscapedForTerminal(text) : text;
}

Answer TerminalMessages::Show(const Box& box) {
    // A box that names no file of a split (the join's, the check's) is shown whole.
    const bool aboutFile = !box.file.empty();
    switch (box.kind) {
    case BoxKind::done:
        if (m_quiet) return Answer::ok;
        ClearProgress();
        m_out << "vorel-cli: " << ForOut(ShownName(box.file) + ": " + DescribeOutputs(box.outputs, box.pieces))
              << '\n' << std::flush;
        // The flush above brings a failed write to light here. The callback may end the program,
        // so it runs after the line is done.
        if (!m_out.good() && m_outLost) m_outLost();
        return Answer::ok;
    case BoxKind::succeeded:
        // What was asked for happened: the outcome a script reads on standard output.
        if (m_quiet) return Answer::ok;
        ClearProgress();
        if (aboutFile) {
            m_out << "vorel-cli: " << ForOut(ShownName(box.file) + ": " + OneLine(box.reason)) << '\n' << std::flush;
        } else {
            // Escaping comes first because it spares the CR LF pairs that FormatBox then folds; in
            // the other order each line break would show as \x0a.
            m_out << FormatBox(ForOut(box.text), box.caption) << std::flush;
        }
        if (!m_out.good() && m_outLost) m_outLost();
        return Answer::ok;
    case BoxKind::question:
        // A question about a file clears the line only when something is printed; this one clears
        // it even if quiet hides the note of a policy's answer.
        if (!aboutFile) ClearProgress();
        return AnswerQuestion(box);
    case BoxKind::refusal:
    case BoxKind::notice:
        if (aboutFile) {
            ComplainAbout(box.file, box.reason + SmallestSizeHint(box.smallestDivSize, box.pieceLimit));
            return Answer::ok;
        }
        break;
    }
    // Refusals and notices that name no file come down here, and quiet does not hold them back.
    ClearProgress();
    m_err << FormatBox(ForErr(box.text), box.caption) << std::flush;
    return Answer::ok;
}

Answer TerminalMessages::MessageBox(const std::string& text, const std::string& caption, BoxType type) {
    Box box;
    box.kind = IsQuestion(type) ? BoxKind::question : BoxKind::notice;
    // The file is left unset, so Show prints the text whole whatever the type.
    box.reason = box.text = text;
    box.caption = caption;
    box.type = type;
    return Show(box);
}

Answer TerminalMessages::AnswerQuestion(const Box& box) {
    // A question of the split names its file on one line; any other is shown whole.
    const bool aboutFile = !box.file.empty();
    // The split's question names the first of its outputs that exists; the join's names the
    // restored file itself.
    const bool aboutOutputs = !box.outputs.empty();
    // Takes both wordings and picks one by aboutFile. It goes through Note, so answers given by
    // the policy are not shown when quiet.
    auto note = [&](const std::string& aboutText, const char* wholeText) {
        if (aboutFile) return Note(ShownName(box.file) + ": " + aboutText);
        Note(wholeText);
    };
    const std::string existing = aboutOutputs ? messages::NameInText(box.outputs.front()) : std::string();
    // The files of the user's own that a Yes replaces with the pieces: said of in every answer.
    std::string notOurs;
    for (const std::string& path : box.notOurs)
        notOurs += (notOurs.empty() ? kNotOurs : ", ") + messages::NameInText(path);
    switch (m_policy) {
    case OverwriteAnswer::Yes:
        // Only a Yes adds kNotOursLost, and only when there are such files; after a No they keep
        // what they held.
        note(aboutOutputs ? kAnsweredYes + existing + notOurs + (notOurs.empty() ? "" : kNotOursLost) : kJoinAnsweredYes,
             kAnsweredYesWhole);
        return Answer::yes;
    case OverwriteAnswer::No:
        note(aboutOutputs ? kAnsweredNo + existing + notOurs : kJoinAnsweredNo, kAnsweredNoWhole);
        return Answer::no;
    case OverwriteAnswer::Ask:
        break;
    }
    // Piped input may be the very data of the split, so no reply is read from it. The answer is
    // No, told through Complain so that it shows when quiet too.
    if (!m_inputIsTerminal) {
        if (aboutFile) {
            ComplainAbout(box.file, aboutOutputs ? kNotATerminal + notOurs : kJoinNotATerminal);
        } else {
            Complain(kNotATerminalWhole);
        }
        return Answer::no;
    }
    ClearProgress();
    if (aboutFile) {
        m_err << "vorel-cli: " << ForErr(ShownName(box.file) + ": " + OneLine(box.reason)) << kAskYesNo
              << std::flush;
    } else {
        m_err << FormatBox(ForErr(box.text), box.caption) << kAskYesNoWhole << std::flush;
    }
    // Once m_in has reached its end it stays failed, so later questions get a No without waiting.
    std::string reply;
    // A stop that came before the question was read is a stop already.
    if (CaughtStopSignal() != 0 || !std::getline(m_in, reply)) {
        m_err << '\n';  // end of input or a stop: the prompt's line is left open
        // Ctrl-C at the question stops the run; the engine hears it, and says so, at once.
        if (CaughtStopSignal() == 0) note(aboutOutputs ? kNoAnswer : kJoinNoAnswer, kNoAnswerWhole);
        return Answer::no;
    }
    // The cast is needed because isspace is undefined for a negative char.
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t first = 0;
    std::size_t last = reply.size();
    while (first < last && isBlank(reply[first])) ++first;
    while (last > first && isBlank(reply[last - 1])) --last;
    // A blank reply leaves an empty word, which is a No. For " Yes" with a trailing CR, first is 1
    // and last is 4, so the word is "Yes".
    const std::string_view word = std::string_view(reply).substr(first, last - first);
    return crt::EqualsIgnoringAsciiCase(word, "y") || crt::EqualsIgnoringAsciiCase(word, "yes")
               ? Answer::yes
               : Answer::no;
}

void TerminalMessages::ReportFailure(const CFileException& failure) {
    std::string reason = FileFailureReason(failure);
    if (!failure.m_strCleanUp.empty()) reason += " " + OneLine(failure.m_strCleanUp);
    ComplainAbout(failure.m_strFileName, reason);
}

void TerminalMessages::Note(const std::string& text) {
    if (m_quiet) return;
    Complain(text);
}

// The one-line messages on err end here. Escaping is done at this point for the whole text, so
// callers pass it raw.
void TerminalMessages::Complain(const std::string& text) {
    ClearProgress();
    m_err << "vorel-cli: " << ForErr(text) << '\n' << std::flush;
}

// OneLine has to come before Complain, whose escaping lets CR LF pairs through and would leave the
// message on several lines.
void TerminalMessages::ComplainAbout(const std::string& path, const std::string& reason) {
    Complain(ShownName(path) + ": " + OneLine(reason));
}

}  // namespace vorel::cli
