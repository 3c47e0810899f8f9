#pragma once
// memoryCeiling: the most memory this process could ever be given: its
// address-space and data limits, the machine's memory and swap, its control
// group's limit. A file bigger than this cannot be held in memory, whatever
// is released first. One file per system (platform/MemoryCeiling*.cpp);
// any thread.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tarvex::platform {

std::uint64_t memoryCeiling();

// True when `bytes` of content could never be held: more than the ceiling,
// or more than a buffer's size can count with room to spare. The one check
// behind a load's refusal and tooBigToLoad.
inline bool beyondMemoryCeiling(std::uint64_t bytes) {
  return bytes > memoryCeiling() || bytes > std::numeric_limits<std::size_t>::max() / 2;
}

}  // namespace tarvex::platform
