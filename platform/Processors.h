#pragma once
#include <optional>
#include <string_view>

namespace vorel {

// How many processors this process may keep busy at once: those its affinity mask lets it run
// on, or fewer where its control group's CPU quota (cgroup v1 or v2) allows less time, rounded
// up; at least 1. Read once a process.
unsigned UsableProcessors();

// The processors' worth of time a cgroup v2 cpu.max line allows ("150000 100000": 1.5), or
// nullopt for no limit ("max 100000") or a line that cannot be read.
std::optional<double> QuotaFromCpuMax(std::string_view line);
// The same for cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us ("-1": no limit).
std::optional<double> QuotaFromCfs(std::string_view quota, std::string_view period);
// affinity processors, fewer where quota allows less (rounded up), at least 1.
unsigned ProcessorsWithin(unsigned affinity, std::optional<double> quota);

}  // namespace vorel
