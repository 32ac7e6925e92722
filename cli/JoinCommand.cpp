#include "cli/JoinCommand.h"

#include <new>

#include "cli/SplitCommand.h"
#include "cli/Terminal.h"
#include "platform/File.h"
#include "platform/Runtime.h"
#include "split/Join.h"
#include "split/Messages.h"

namespace vorel::cli {
namespace {

class StandardOutputStream : public JoinStream {
public:
    void Write(const void* bytes, std::size_t count) override { WriteStandardOutputBytes(bytes, count); }
};

// What the terminal adds after the engine's messages about a join that ended so, on err;
// null for nothing. The engine's own lines say what was joined, refused or stopped.
const char* AfterJoin(JoinOutcome outcome) {
    return outcome == JoinOutcome::unverified ? "nothing could be checked: the set has no checksum file" : nullptr;
}

// The folder part of name as the command line gave it, with its separator: "" for none.
std::string GivenFolder(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && !crt::IsPathSeparator(name[end - 1])) --end;
    return name.substr(0, end);
}

// Lines about the set's files name them as the command line gave the set's folder, and the
// restored file as -o gave it.
void NameSetFiles(TerminalMessages& messages, const std::string& given, const std::string& full) {
    messages.NameFilesInAs(full.substr(0, full.size() - (given.size() - GivenFolder(given).size())),
                           GivenFolder(given));
}

}  // namespace

int RunJoinCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress) {
    const std::string here = crt::_getcwd();
    StandardOutputStream standardOutput;
    JoinRequest request;
    request.path = crt::FullPath(options.joinFile, here);
    NameSetFiles(messages, options.joinFile, request.path);
    if (options.output == kStandardOutputName) {
        request.stream = &standardOutput;
    } else if (!options.output.empty()) {
        request.output = crt::FullPath(options.output, here);
        messages.NameAs(request.output, options.output);
        // A folder takes the restored file under its own name: named after the folder as given.
        CFileStatus status;
        if (CFile::GetStatus(request.output, status) && (status.m_attribute & CFile::directory)) {
            const bool ends = crt::IsPathSeparator(options.output.back());
            const std::string separator(1, crt::PathSeparator());
            messages.NameFilesInAs(request.output + (crt::IsPathSeparator(request.output.back()) ? "" : separator),
                                   options.output + (ends ? "" : separator));
        }
    }
    request.deletePieces = options.deletePieces;
    try {
        const JoinOutcome outcome = JoinFile(request, messages, progress);
        if (const char* note = AfterJoin(outcome)) messages.Complain(vorel::messages::NameInText(options.joinFile) + ": " + note);
        return JoinExitStatus(outcome);
    } catch (const CFileException& failure) {
        // The reader of the joined bytes has gone (| head -c 10): nothing was kept to tell of.
        if (request.stream != nullptr && StandardOutputIsAClosedPipe()) EndAsOnAClosedPipe();
        messages.ReportFailure(failure);
    } catch (const std::bad_alloc&) {
        messages.Complain("out of memory: nothing was restored");
    }
    return kExitJoinFailed;
}

int RunCheckCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress) {
    try {
        const std::string path = crt::FullPath(options.checkFile, crt::_getcwd());
        NameSetFiles(messages, options.checkFile, path);
        return CheckExitStatus(CheckSet(path, messages, progress));
    } catch (const CFileException& failure) {
        messages.ReportFailure(failure);
    } catch (const std::bad_alloc&) {
        messages.Complain("out of memory: the set was not checked");
    }
    return kExitCheckBad;
}

}  // namespace vorel::cli
