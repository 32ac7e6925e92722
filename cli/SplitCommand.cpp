#include "cli/SplitCommand.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/Terminal.h"
#include "platform/File.h"
#include "platform/Runtime.h"
#include "settings/DivSizeFile.h"
#include "split/Messages.h"
#include "split/SplitJob.h"

namespace vorel::cli {
namespace {

// Standard input as the data of a split. A signal that interrupts the wait for it and asks for
// a stop ends the data here; the split hears the stop itself.
class StandardInputStream : public ByteStream {
public:
    explicit StandardInputStream(SplitProgress* stops) : m_stops(stops) {}
    std::uint32_t Read(void* buffer, std::uint32_t count) override {
        for (;;) {
            if (const std::optional<std::uint32_t> got = ReadStandardInputBytes(buffer, count)) return *got;
            if (m_stops != nullptr && m_stops->StopRequested()) return 0;
        }
    }

private:
    SplitProgress* m_stops;
};

}  // namespace

int RunSplitCommand(const CliOptions& options, TerminalMessages& messages,
                    SplitProgress* progress) {
    SplitJob job(messages);
    job.progress = progress;
    job.writeChecksum = options.checksum;
    job.recoveryPercent = options.recoveryPercent;
    job.durability = options.sync ? Durability::synced : Durability::leftToSystem;
    // Its lines come out in order either way, and nothing waits on a box between two files.
    job.batchSmallSources = true;
    try {
        job.startDir = crt::_getcwd();
        if (options.outputDir) {
            // A folder that is not there is a mistake in the command line: nothing is touched.
            const std::string full = crt::FullPath(*options.outputDir, job.startDir);
            std::string dir = crt::FromPath(crt::ToPath(full).lexically_normal());
            if (!crt::PathFits(dir)) {
                messages.Complain("output directory '" + *options.outputDir +
                                  "': its path is longer than the system can open");
                return kExitUsage;
            }
            CFileStatus status;
            const bool exists = CFile::GetStatus(dir, status);
            if (!exists || !(status.m_attribute & CFile::directory)) {
                messages.Complain("output directory '" + *options.outputDir +
                                  (exists ? "' is not a directory" : "' does not exist"));
                return kExitUsage;
            }
            if (dir.back() != '/') dir += '/';
            job.outputDir = dir;
        }
        // dvs.x is read where it is and written only when asked: a terminal program must not
        // leave a file in every folder it runs in.
        const SettingsPlace settings{job.startDir, job.settingsDir};
        if (options.numbered) job.SetFormat(NumberedPieceFormat(options.crc, options.script));
        if (options.pieces) {
            job.exactPieces = *options.pieces;
        } else if (options.divSize) {
            job.divSize = *options.divSize;
            if (options.save) SaveDivSize(job.divSize, settings);
        } else {
            job.divSize = ReadDivSize(settings).value_or(kDefaultDivSize);
        }

        if (!options.streamName.empty()) {
            StandardInputStream input(progress);
            const std::string path = job.outputDir.empty() ? crt::FullPath(options.streamName, job.startDir)
                                                          : job.outputDir + options.streamName;
            messages.NameAs(path, options.streamName);
            // A run that ended in a failure or a stop is reported below, as its exception says.
            const SplitOutcomes outcomes{RethrowRunEnd(job.SplitStream(input, options.streamName))};
            if (messages.ReportLostOutput()) return kExitFailure;
            return SplitExitStatus(outcomes, 1, 0);
        }

        // Listed as a drop lists them: directories are left out, the rest keep their order.
        std::vector<std::string> files, given;
        for (const std::string& name : options.files) {
            const std::string path = crt::FullPath(name, job.startDir);
            messages.NameAs(path, name);
            CFileStatus status;
            if (CFile::GetStatus(path, status) && (status.m_attribute & CFile::directory)) {
                messages.ComplainAbout(path, messages::Tr(messages::kSourceIsDirectory));
                continue;
            }
            files.push_back(path);
            given.push_back(name);
        }
        // ParseArgs refuses more files than the list holds; any beyond it are skipped here.
        const int leftOut = job.SetFileList(files);
        if (leftOut != 0) {
            messages.Complain("too many files: " + std::to_string(kMaxListedFiles) + " are split at a time; the last " +
                              std::to_string(leftOut) + ", from " + given[given.size() - static_cast<std::size_t>(leftOut)] +
                              " on, are left out (give them to another run)");
        }

        const SplitOutcomes outcomes = RethrowRunEnd(job.SplitFileList());
        if (messages.ReportLostOutput()) return kExitFailure;
        return SplitExitStatus(outcomes, options.files.size(), 0);
    } catch (const CFileException& failure) {
        messages.ReportFailure(failure);
        messages.ReportLostOutput();
        return kExitFailure;
    } catch (const SplitStopped& stop) {
        if (stop.Source().empty()) {
            messages.Complain("stopped: no later FILE was split");
        } else {
            const int earlier = stop.EarlierPiecesRemoved();
            messages.ComplainAbout(stop.Source(),
                                   "stopped: its pieces were removed" +
                                       (earlier == 0 ? std::string()
                                                     : ", and the " + std::to_string(earlier) +
                                                           " of its earlier split that the run had not reached (their"
                                                           " script was gone)") +
                                       "; it has no script; no later FILE was split");
        }
        messages.ReportLostOutput();
        return kExitStopped;
    } catch (const std::bad_alloc&) {
        messages.Complain("out of memory: the run ends here");
        return kExitFailure;
    } catch (const std::exception& failure) {
        messages.Complain(std::string("failed: ") + failure.what() + ": the run ends here");
        return kExitFailure;
    }
}

}  // namespace vorel::cli
