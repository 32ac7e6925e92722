#include "cli/JoinCommand.h"

#include "cli/SplitCommand.h"
#include "platform/Runtime.h"
#include "split/Join.h"

namespace vorel::cli {

int RunJoinCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress) {
    const std::string here = crt::_getcwd();
    JoinRequest request;
    request.path = FullPath(options.joinFile, here);
    if (!options.output.empty()) request.output = FullPath(options.output, here);
    try {
        switch (JoinFile(request, messages, progress)) {
        case JoinOutcome::verified:
            return kExitJoinedVerified;
        case JoinOutcome::unverified:
            messages.Note("joined, but nothing could be checked: the set has no checksum file");
            return kExitJoinedUnverified;
        case JoinOutcome::declined:
            messages.Note("nothing joined: the restored file exists");
            return kExitJoinFailed;
        case JoinOutcome::stopped:
            messages.Note("stopped: nothing joined; no restored file is kept and the pieces are as they were");
            return kExitStopped;
        case JoinOutcome::refused:
            return kExitJoinFailed;
        }
    } catch (const CFileException& failure) {
        messages.ReportFailure(failure);
    }
    return kExitJoinFailed;
}

}  // namespace vorel::cli
