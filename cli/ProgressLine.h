#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "split/Progress.h"

namespace vorel::cli {

// One line of progress on a terminal, redrawn in place: the file's name, per cent, the rate and
// the time left. Every message clears it first, so that a message never shares its line.
class ProgressLine : public SplitProgress {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Draws on err, cut to columns() - 1 characters so that it never wraps (80 when it gives 0).
    ProgressLine(std::ostream& err, std::function<int()> columns, Clock clock = DefaultClock);

    void FileStarted(int index, int count, const std::string& path, std::uint64_t size) override;
    void BytesDone(std::uint64_t done, std::uint64_t size) override;
    // From now until the next file, the line says that the last writes are under way.
    void Finishing() override;

    // Takes the line off the terminal, when one is drawn.
    void Clear();

    static std::chrono::steady_clock::time_point DefaultClock() { return std::chrono::steady_clock::now(); }

private:
    void Draw();

    std::ostream& m_err;
    std::function<int()> m_columns;
    Clock m_clock;
    std::string m_name;
    int m_index = 0;
    int m_count = 0;
    std::chrono::steady_clock::time_point m_started;
    std::uint64_t m_done = 0;
    std::uint64_t m_size = 0;
    bool m_finishing = false;
    bool m_drawn = false;
};

// The text of the line (without the carriage return): "[k/n] " when more than one file is
// listed, the name, per cent, MB/s (10^6 bytes) and the time left as m:ss, or h:mm:ss; the rate
// and the time are "--" until a rate is known. A phase, when given, takes the place of the rate
// and the time (where the width leaves no room for it, they stay). At most width characters
// (counted as the terminal shows them: a wide character takes two); a long name is cut in its
// middle.
std::string FormatProgressLine(const std::string& name, int index, int count, std::uint64_t done,
                               std::uint64_t size, double seconds, int width,
                               std::string_view phase = {});

}  // namespace vorel::cli
