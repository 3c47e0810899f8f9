#include "engine/platform/MemoryCeiling.h"

// K32GetProcessMemoryInfo: kernel32's own, no psapi.dll to link.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <limits>

namespace tarvex::platform {

namespace {

std::uint64_t lessUse(std::uint64_t limit, std::uint64_t use) { return limit > use ? limit - use : 0; }

}  // namespace

std::uint64_t memoryCeiling() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return std::numeric_limits<std::uint64_t>::max();
  // The address space this process has, and what the system can commit at
  // all: physical memory and the page files together.
  return std::min<std::uint64_t>(status.ullTotalVirtual, status.ullTotalPageFile);
}

MemoryRoom memoryRoom() {
  MemoryRoom room;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (::GlobalMemoryStatusEx(&status)) {
    // A buffer is committed when it is made, so the system's commit room
    // limits it as much as the address space left.
    room.process = std::min<std::uint64_t>(status.ullAvailVirtual, status.ullAvailPageFile);
    room.available = status.ullAvailPhys;
  }
  // A job this process runs in may limit it, or all of the job's processes
  // together. The job's current use is not told; its peak stands for it.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr)) {
    if ((job.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
      PROCESS_MEMORY_COUNTERS_EX counters{};
      counters.cb = sizeof counters;
      const std::uint64_t used =
          ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters)
              ? counters.PrivateUsage
              : 0;
      room.process = std::min<std::uint64_t>(room.process, lessUse(job.ProcessMemoryLimit, used));
    }
    if ((job.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
      room.group = lessUse(job.JobMemoryLimit, job.PeakJobMemoryUsed);
    }
  }
  return room;
}

// The Windows heap has no per-thread reservations to limit.
void shareOneHeap() {}

}  // namespace tarvex::platform
