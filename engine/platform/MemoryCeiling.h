#pragma once
// memoryCeiling: the most memory this process could ever be given: its
// address-space and data limits, the machine's memory and swap, its control
// group's limit. A file bigger than this cannot be held in memory, whatever
// is released first. One file per system (platform/MemoryCeiling*.cpp);
// any thread.

#include <cstdint>

namespace tarvex::platform {

std::uint64_t memoryCeiling();

}  // namespace tarvex::platform
