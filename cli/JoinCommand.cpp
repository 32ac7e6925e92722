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

}  // namespace

int RunJoinCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress) {
    const std::string here = crt::_getcwd();
    StandardOutputStream standardOutput;
    JoinRequest request;
    request.path = crt::FullPath(options.joinFile, here);
    if (options.output == kStandardOutputName) {
        request.stream = &standardOutput;
    } else if (!options.output.empty()) {
        request.output = crt::FullPath(options.output, here);
    }
    request.deletePieces = options.deletePieces;
    try {
        switch (JoinFile(request, messages, progress)) {
        case JoinOutcome::verified:
            return kExitJoinedVerified;
        case JoinOutcome::unverified:
            messages.Complain("joined, but nothing could be checked: the set has no checksum file");
            return kExitJoinedUnverified;
        case JoinOutcome::declined:
            messages.Complain("nothing joined: the restored file exists");
            return kExitJoinFailed;
        case JoinOutcome::stopped:
            messages.Complain(request.stream ? "stopped: what was written to standard output stays written"
                                             : "stopped: nothing joined; no restored file is kept and the pieces are as they were");
            return kExitStopped;
        case JoinOutcome::refused:
            if (request.stream) messages.Complain("the check failed: what was written to standard output stays written");
            return kExitJoinFailed;
        }
    } catch (const CFileException& failure) {
        messages.ReportFailure(failure);
    }
    return kExitJoinFailed;
}

int RunCheckCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress) {
    try {
        switch (CheckSet(crt::FullPath(options.checkFile, crt::_getcwd()), messages, progress)) {
        case CheckOutcome::good:
            return kExitCheckGood;
        case CheckOutcome::nothingToCheck:
            messages.Complain("nothing could be checked: the set has no checksum file");
            return kExitCheckNothing;
        case CheckOutcome::stopped:
            return kExitStopped;
        case CheckOutcome::bad:
        case CheckOutcome::refused:
            return kExitCheckBad;
        }
    } catch (const CFileException& failure) {
        messages.ReportFailure(failure);
    }
    return kExitCheckBad;
}

}  // namespace vorel::cli
