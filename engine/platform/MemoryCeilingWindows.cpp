#include "engine/platform/MemoryCeiling.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace tarvex::platform {

std::uint64_t memoryCeiling() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return std::numeric_limits<std::uint64_t>::max();
  // The address space this process has, and what the system can commit at
  // all: physical memory and the page files together.
  return std::min<std::uint64_t>(status.ullTotalVirtual, status.ullTotalPageFile);
}

}  // namespace tarvex::platform
