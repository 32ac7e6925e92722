// The processors the split counts on: the affinity mask it runs under, and the control group's
// CPU quota as the system writes it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures/Process.h"
#include "platform/Processors.h"

namespace vorel {
namespace {

// A quota is the allowed time divided by its period: 150000 / 100000 gives 1.5 processors. No
// limit, damaged text and a zero period all give no quota, so none of them can reduce the count.
TEST(Processors, QuotasAsTheControlGroupsWriteThem) {
    struct Case {
        const char* name;
        std::optional<double> quota;
        std::optional<double> expected;
    } cases[] = {
        {"v2 without a limit", QuotaFromCpuMax("max 100000\n"), std::nullopt},
        {"v2 one and a half", QuotaFromCpuMax("150000 100000\n"), 1.5},
        {"v2 two", QuotaFromCpuMax("200000 100000"), 2.0},
        {"v2 a tenth", QuotaFromCpuMax("10000 100000"), 0.1},
        {"v2 damaged", QuotaFromCpuMax("lots"), std::nullopt},
        {"v2 a zero period", QuotaFromCpuMax("5000 0"), std::nullopt},
        {"v1 without a limit", QuotaFromCfs("-1\n", "100000\n"), std::nullopt},
        {"v1 three", QuotaFromCfs("300000\n", "100000\n"), 3.0},
        {"v1 damaged", QuotaFromCfs("", "100000"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison works even for 0.1, as the division rounds to the same double as the
        // literal.
        EXPECT_EQ(c.quota, c.expected);
    }
    struct Within {
        unsigned affinity;
        std::optional<double> quota;
        unsigned expected;
    } within[] = {
        {8, std::nullopt, 8}, {8, 1.5, 2}, {8, 2.0, 2}, {8, 0.1, 1}, {2, 6.0, 2}, {0, std::nullopt, 1},
    };
    // The quota is rounded up and can only lower the affinity: 1.5 gives 2, 0.1 gives 1, and 6.0
    // leaves an affinity of 2 alone. The result is at least 1, even for an affinity of 0.
    for (const Within& w : within) EXPECT_EQ(ProcessorsWithin(w.affinity, w.quota), w.expected) << w.affinity;
}

TEST(Processors, CrewsFollowTheAffinityMaskOfTheProcess) {
    struct Case {
        int processors;
        std::string expected;  // unless the control group allows less
    } cases[] = {
        {1, "processors 1\ncopy-threads 0\nhash-threads 1\n"},
        {2, "processors 2\ncopy-threads 2\nhash-threads 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processors);
        const std::optional<std::string> list = testing::FirstProcessors(c.processors);
        // Skips the rest of the test, not just this row; the smaller count comes first so that it
        // still gets checked.
        if (!list) GTEST_SKIP() << "this test may not run on " << c.processors << " processors";
        // The mask is set on a child process, so the test's own affinity stays as it was.
        const testing::ProcessResult run = testing::RunProcess({"taskset", "-c", *list, VOREL_CREW_SIZES_PROGRAM});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

}  // namespace
}  // namespace vorel
