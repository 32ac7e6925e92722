#include <sched.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Processors.h"

namespace vorel {
namespace {

unsigned AffinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

std::optional<std::string> FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    return line;
}

// Where a control-group hierarchy is mounted: the folder, and which group of the hierarchy it
// shows (a container sees its own group as the root).
struct Mount {
    std::string root;
    std::string point;
};

// The mount of the v2 hierarchy, or of the v1 one that has the cpu controller.
std::optional<Mount> FindMount(bool v2) {
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, options, field;
        fields >> id >> parent >> device >> root >> point >> options;
        while (fields >> field && field != "-") {
        }
        std::string type, source, superOptions;
        fields >> type >> source >> superOptions;
        if (v2 && type == "cgroup2") return Mount{root, point};
        if (!v2 && type == "cgroup") {
            std::istringstream list(superOptions);
            std::string option;
            while (std::getline(list, option, ','))
                if (option == "cpu") return Mount{root, point};
        }
    }
    return std::nullopt;
}

// This process's group in the v2 hierarchy ("0::/path"), or in the v1 hierarchy with cpu.
std::optional<std::string> OwnGroup(bool v2) {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (v2 && line.compare(0, first, "0") == 0 && controllers.empty()) return path;
        if (!v2) {
            std::istringstream list(controllers);
            std::string controller;
            while (std::getline(list, controller, ','))
                if (controller == "cpu") return path;
        }
    }
    return std::nullopt;
}

// The least quota of the group and of every group above it up to the mount's root: a limit
// anywhere above holds for all below it.
std::optional<double> GroupQuota(bool v2) {
    const std::optional<Mount> mount = FindMount(v2);
    const std::optional<std::string> group = OwnGroup(v2);
    if (!mount || !group) return std::nullopt;
    std::string relative = *group;
    if (mount->root != "/" && relative.compare(0, mount->root.size(), mount->root) == 0)
        relative = relative.substr(mount->root.size());
    std::optional<double> least;
    for (;;) {
        const std::string dir = mount->point + relative;
        std::optional<double> quota;
        if (v2) {
            if (const auto line = FirstLine(dir + "/cpu.max")) quota = QuotaFromCpuMax(*line);
        } else {
            const auto us = FirstLine(dir + "/cpu.cfs_quota_us");
            const auto period = FirstLine(dir + "/cpu.cfs_period_us");
            if (us && period) quota = QuotaFromCfs(*us, *period);
        }
        if (quota && (!least || *quota < *least)) least = quota;
        const std::size_t slash = relative.rfind('/');
        if (relative.empty() || relative == "/" || slash == std::string::npos) break;
        relative = relative.substr(0, slash);
    }
    return least;
}

}  // namespace

unsigned UsableProcessors() {
    static const unsigned count = [] {
        std::optional<double> quota = GroupQuota(true);
        const std::optional<double> v1 = GroupQuota(false);
        if (v1 && (!quota || *v1 < *quota)) quota = v1;
        return ProcessorsWithin(AffinityCount(), quota);
    }();
    return count;
}

}  // namespace vorel
