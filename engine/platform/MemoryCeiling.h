#pragma once
// Memory limits, two ways. memoryCeiling: the most memory this process could
// ever be given (its address-space and data limits, the machine's memory and
// swap, its control group's limit); a file bigger than that cannot be held,
// whatever is released first. memoryRoom: what a new load may take now (those
// limits less what is already in use, and the memory the system has
// available), the room the window's choice to stream a file is made against.
// The measurements are one file per system (platform/MemoryCeiling*.cpp); the
// choices made from them are plain arithmetic here, so tests drive them with
// any sizes and limits. Any thread.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tarvex::platform {

std::uint64_t memoryCeiling();

// True when `bytes` of content could never be held: more than the ceiling,
// or more than a buffer's size can count with room to spare. The one check
// behind a load's refusal ("Out of memory").
inline bool beyondMemoryCeiling(std::uint64_t bytes) {
  return bytes > memoryCeiling() || bytes > std::numeric_limits<std::size_t>::max() / 2;
}

// The memory a new load may take now, in bytes; kNoLimit where nothing limits
// it (or it cannot be told).
struct MemoryRoom {
  static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
  // The process's own limits less what it already uses: its address space
  // and data limits (POSIX), its job's per-process limit, the address space
  // left and the system's commit room (Windows).
  std::uint64_t process = kNoLimit;
  // The limits of the groups of processes it belongs to, less each group's
  // use: its memory control group's and those above it (Linux, version 2
  // or 1), its job's memory limit (Windows).
  std::uint64_t group = kNoLimit;
  // Memory the system can give without swapping: MemAvailable (Linux),
  // the available physical memory (Windows).
  std::uint64_t available = kNoLimit;
};

MemoryRoom memoryRoom();

// What loading a numbers file of `fileBytes` and running the window's filter
// over it takes at most: the text, its line index (4 bytes a KiB), and the
// kept numbers, which the run reserves whole before it starts: up to the
// text plus one byte a line (an LF becomes CR LF), an eighth more for lines
// of eight bytes or more as phone numbers are. That is 2.13 times the file;
// 2.25 leaves room for rounding, and a fixed allowance covers the run's
// threads, tables and buffers. Measured as the least address space a run
// that keeps every number needs beyond the window's own: 225 MiB for a
// 100 MB file, 1,099 MiB for a 540 MB one (estimated: 279 and 1,222 MiB).
constexpr std::uint64_t kRunAllowance = std::uint64_t{64} << 20;
inline std::uint64_t loadNeeds(std::uint64_t fileBytes) {
  constexpr std::uint64_t kMost = (MemoryRoom::kNoLimit - kRunAllowance - 8) / 9 * 4;
  if (fileBytes > kMost) return MemoryRoom::kNoLimit;
  return fileBytes / 4 * 9 + (fileBytes % 4) * 9 / 4 + kRunAllowance;
}

// True when a load of a file of `fileBytes` and its run fit the room: within
// every limit, and within half of the available memory, so that a file near
// the machine's memory is streamed rather than pushing it into swap or the
// out-of-memory killer. `released`: bytes the load gives back before it
// reads (the list it replaces), which count as room.
inline bool loadFits(std::uint64_t fileBytes, const MemoryRoom& room, std::uint64_t released = 0) {
  const auto with = [released](std::uint64_t bytes) {
    return bytes > MemoryRoom::kNoLimit - released ? MemoryRoom::kNoLimit : bytes + released;
  };
  const std::uint64_t needs = loadNeeds(fileBytes);
  return needs <= with(room.process) && needs <= with(room.group) && needs <= with(room.available) / 2;
}

// Lets every thread allocate from one shared heap. glibc's malloc gives each
// new thread a heap of its own, reserving 64 MiB of address space that stays
// reserved until the program ends: under an address-space limit the heaps of
// the loading and filtering threads of one big run used to leave no room for
// any later load. Call it first thing in main, before any thread starts;
// nothing to do where the system has no such heaps.
void shareOneHeap();

}  // namespace tarvex::platform
