#include "engine/platform/MemoryCeiling.h"

#include <sys/resource.h>
#ifdef __linux__
#include <sys/sysinfo.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace tarvex::platform {

namespace {

constexpr std::uint64_t kNone = MemoryRoom::kNoLimit;

std::uint64_t clampedProduct(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
             ? std::numeric_limits<std::uint64_t>::max()
             : a * b;
}

std::uint64_t lessUse(std::uint64_t limit, std::uint64_t use) { return limit > use ? limit - use : 0; }

// A number from a one-line control file ("max" or unreadable: none).
std::uint64_t limitFrom(const std::string& file) {
  std::ifstream in(file);
  std::uint64_t value = 0;
  if (!(in >> value)) return kNone;
  return value;
}

// The number after `key` in a file of "key value" lines, times `unit`
// (/proc/meminfo, /proc/self/status in kB; memory.stat in bytes); 0 when
// the key is missing.
std::uint64_t fieldOf(const std::string& file, const std::string& key, std::uint64_t unit) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] > ' ') continue;
    std::istringstream rest(line.substr(key.size()));
    std::uint64_t value = 0;
    return rest >> value ? clampedProduct(value, unit) : 0;
  }
  return 0;
}

std::uint64_t limitOf(int resource) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNone;
  return limit.rlim_cur;
}

#ifdef __linux__
// This process's control group (version 2) as a folder: the line
// "0::/group" of /proc/self/cgroup names it; "" when there is none.
std::string controlGroupFolder() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    if (line.rfind("0::", 0) == 0) return "/sys/fs/cgroup" + line.substr(3);
  }
  return {};
}

// The files of a memory control group: its limits, its use and the key of
// its file cache in memory.stat, in version 2 and in version 1.
struct GroupFiles {
  const char* root;
  const char* limit;
  const char* softerLimit;  // reclaim starts there; nullptr: none
  const char* use;
  const char* cacheKey;
};
constexpr GroupFiles kVersion2{"/sys/fs/cgroup", "/memory.max", "/memory.high", "/memory.current", "file"};
constexpr GroupFiles kVersion1{"/sys/fs/cgroup/memory", "/memory.limit_in_bytes", nullptr, "/memory.usage_in_bytes",
                               "total_cache"};

// The room this process's memory control group and every group above it
// leave: each one's limit less its use. A group's file cache is given back
// when it needs the memory, so it is no use that counts.
std::uint64_t controlGroupRoom() {
  std::uint64_t room = kNone;
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    // "0::/group" (version 2) or "4:memory:/group" (version 1, the memory
    // controller among those listed between the colons).
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const bool version2 = line.rfind("0::", 0) == 0;
    bool memory = false;
    for (std::size_t start = first + 1; start <= second && !memory;) {
      const std::size_t end = std::min(line.find(',', start), second);
      memory = line.compare(start, end - start, "memory") == 0;
      start = end + 1;
    }
    if (!version2 && !memory) continue;
    const GroupFiles& files = version2 ? kVersion2 : kVersion1;
    const std::string root = files.root;
    for (std::string folder = root + line.substr(second + 1); folder.size() >= root.size();
         folder.erase(folder.rfind('/'))) {
      std::uint64_t limit = limitFrom(folder + files.limit);
      if (files.softerLimit != nullptr) limit = std::min(limit, limitFrom(folder + files.softerLimit));
      if (limit != kNone) {
        const std::uint64_t current = limitFrom(folder + files.use);
        const std::uint64_t cache = fieldOf(folder + "/memory.stat", files.cacheKey, 1);
        const std::uint64_t use = current == kNone ? 0 : lessUse(current, cache);
        room = std::min(room, lessUse(limit, use));
      }
      if (folder == root) break;
    }
  }
  return room;
}
#endif

}  // namespace

std::uint64_t memoryCeiling() {
  std::uint64_t ceiling = std::min(limitOf(RLIMIT_AS), limitOf(RLIMIT_DATA));
#ifdef __linux__
  struct sysinfo info {};
  if (::sysinfo(&info) == 0) {
    const std::uint64_t swap = clampedProduct(info.totalswap, info.mem_unit);
    ceiling = std::min(ceiling, clampedProduct(info.totalram, info.mem_unit) + swap);
    const std::string folder = controlGroupFolder();
    if (!folder.empty()) {
      const std::uint64_t memory = limitFrom(folder + "/memory.max");
      if (memory != kNone) {
        ceiling = std::min(ceiling, memory + std::min(swap, limitFrom(folder + "/memory.swap.max")));
      }
    }
  }
#endif
  return ceiling;
}

MemoryRoom memoryRoom() {
  MemoryRoom room;
  // What the limits count: every mapping for the address space, the
  // private writable ones for data. Where the system does not tell, the
  // whole limit stands.
  const std::uint64_t addressSpace = limitOf(RLIMIT_AS);
  const std::uint64_t data = limitOf(RLIMIT_DATA);
  if (addressSpace != kNone) {
    room.process = lessUse(addressSpace, fieldOf("/proc/self/status", "VmSize:", 1024));
  }
  if (data != kNone) {
    room.process = std::min(room.process, lessUse(data, fieldOf("/proc/self/status", "VmData:", 1024)));
  }
#ifdef __linux__
  if (const std::uint64_t available = fieldOf("/proc/meminfo", "MemAvailable:", 1024); available != 0) {
    room.available = available;
  } else if (struct sysinfo info {}; ::sysinfo(&info) == 0) {
    room.available = clampedProduct(info.freeram + info.bufferram, info.mem_unit);
  }
  room.group = controlGroupRoom();
#endif
  return room;
}

void shareOneHeap() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  ::mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace tarvex::platform
