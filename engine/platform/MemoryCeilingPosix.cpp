#include "engine/platform/MemoryCeiling.h"

#include <sys/resource.h>
#ifdef __linux__
#include <sys/sysinfo.h>
#endif

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace tarvex::platform {

namespace {

std::uint64_t clampedProduct(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
             ? std::numeric_limits<std::uint64_t>::max()
             : a * b;
}

// A number from a one-line control file ("max" or unreadable: none).
std::uint64_t limitFrom(const std::string& file) {
  std::ifstream in(file);
  std::uint64_t value = 0;
  if (!(in >> value)) return std::numeric_limits<std::uint64_t>::max();
  return value;
}

}  // namespace

std::uint64_t memoryCeiling() {
  std::uint64_t ceiling = std::numeric_limits<std::uint64_t>::max();
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      ceiling = std::min<std::uint64_t>(ceiling, limit.rlim_cur);
    }
  }
#ifdef __linux__
  struct sysinfo info {};
  if (::sysinfo(&info) == 0) {
    const std::uint64_t swap = clampedProduct(info.totalswap, info.mem_unit);
    ceiling = std::min(ceiling, clampedProduct(info.totalram, info.mem_unit) + swap);
    // Control group version 2: the line "0::/group" names this process's group.
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
      if (line.rfind("0::", 0) != 0) continue;
      const std::string folder = "/sys/fs/cgroup" + line.substr(3);
      const std::uint64_t memory = limitFrom(folder + "/memory.max");
      if (memory != std::numeric_limits<std::uint64_t>::max()) {
        ceiling = std::min(ceiling, memory + std::min(swap, limitFrom(folder + "/memory.swap.max")));
      }
    }
  }
#endif
  return ceiling;
}

}  // namespace tarvex::platform
