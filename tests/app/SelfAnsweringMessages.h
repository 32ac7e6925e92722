#pragma once
// The message service of the test builds of the program: every box is answered at once instead
// of being shown (Yes to questions, OK to the rest), and its caption, type and text are appended
// to a log file.
#include <fstream>
#include <string>
#include <utility>

#include "platform/MessageService.h"

namespace vorel {

class SelfAnsweringMessages : public MessageService {
public:
    explicit SelfAnsweringMessages(std::string logPath) : m_logPath(std::move(logPath)) {}

    Answer MessageBox(const std::string& text, const std::string& caption, BoxType type) override {
        std::ofstream log(m_logPath, std::ios::app | std::ios::binary);
        log << "caption: " << caption << "\ntype: " << static_cast<unsigned>(type) << '\n';
        for (char c : text) {
            if (c != '\r') log << c;
        }
        log << "\n--\n";
        return IsQuestion(type) ? Answer::yes : Answer::ok;
    }

private:
    std::string m_logPath;
};

}  // namespace vorel
