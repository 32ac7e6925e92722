/*
 * Turns parsed command-line options into one engine call, JoinFile or CheckSet, and the outcome of
 * that call into an exit status. Paths are made absolute against the current directory before the
 * engine sees them. Where the outcome needs a closing remark for the terminal, a helper picks it
 * and messages prints it. A CFileException ends in a reported failure and the failure status.
 */
#include "cli/JoinCommand.h"

#include "cli/SplitCommand.h"
#include "cli/Terminal.h"
#include "platform/Runtime.h"
#include "split/Join.h"

namespace vorel::cli {
namespace {

class StandardOutputStream : public JoinStream {
public:
    void Write(const void* bytes, std::size_t count) override { WriteStandardOutputBytes(bytes, count); }
};

// What the terminal adds after the engine's messages about a join that ended so, on err;
// null for nothing. toStream: the restored bytes went to standard output.
const char* AfterJoin(JoinOutcome outcome, bool toStream) {
    switch (outcome) {
    case JoinOutcome::verified:
        return nullptr;
    case JoinOutcome::unverified:
        return "joined, but nothing could be checked: the set has no checksum file";
    case JoinOutcome::declined:
        return "nothing joined: the restored file exists";
    case JoinOutcome::stopped:
        return toStream ? "stopped: what was written to standard output stays written"
                        : "stopped: nothing joined; no restored file is kept and the pieces are as they were";
    // A refused join to a file gets no extra line; with a stream the user must learn that the bad
    // bytes are already out.
    case JoinOutcome::refused:
        return toStream ? "the check failed: what was written to standard output stays written" : nullptr;
    }
    // Reached only by a value outside the listed outcomes, since each case above returns.
    return nullptr;
}

// The same after a check.
const char* AfterCheck(CheckOutcome outcome) {
    return outcome == CheckOutcome::nothingToCheck ? "nothing could be checked: the set has no checksum file" : nullptr;
}

}  // namespace

int RunJoinCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress) {
    const std::string here = crt::_getcwd();
    // Declared outside the try block because request keeps a pointer to it, which must stay valid
    // for the whole of JoinFile.
    StandardOutputStream standardOutput;
    JoinRequest request;
    request.path = crt::FullPath(options.joinFile, here);
    // At most one of stream and output is set. Without -o both stay as JoinRequest starts them.
    if (options.output == kStandardOutputName) {
        request.stream = &standardOutput;
    } else if (!options.output.empty()) {
        request.output = crt::FullPath(options.output, here);
    }
    request.deletePieces = options.deletePieces;
    try {
        const JoinOutcome outcome = JoinFile(request, messages, progress);
        if (const char* note = AfterJoin(outcome, request.stream != nullptr)) messages.Complain(note);
        return JoinExitStatus(outcome);
    } catch (const CFileException& failure) {
        messages.ReportFailure(failure);
    }
    // Control gets here only after the catch; a join that ended by itself has returned its own
    // status above.
    return kExitJoinFailed;
}

int RunCheckCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress) {
    try {
        const CheckOutcome outcome = CheckSet(crt::FullPath(options.checkFile, crt::_getcwd()), messages, progress);
        if (const char* note = AfterCheck(outcome)) messages.Complain(note);
        return CheckExitStatus(outcome);
    } catch (const CFileException& failure) {
        messages.ReportFailure(failure);
    }
    return kExitCheckBad;
}

}  // namespace vorel::cli
