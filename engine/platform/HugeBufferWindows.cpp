/*
 * Backs a growing buffer with pages straight from the system: reserve commits a larger region,
 * copies the old one over and releases it.
 */
#include "engine/base/HugeBuffer.h"

#include <windows.h>

namespace tarvex {

namespace {

// Reservations come in allocation-granularity units anyway; asking for
// whole units keeps the capacity honest.
std::size_t roundUp(std::size_t n) {
  static const std::size_t unit = [] {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return static_cast<std::size_t>(info.dwAllocationGranularity);
  }();
  // With 64 KiB units, 100000 bytes become 131072.
  return (n + unit - 1) / unit * unit;
}

}  // namespace

HugeBuffer::~HugeBuffer() {
  if (data_ != nullptr) ::VirtualFree(data_, 0, MEM_RELEASE);
}

void HugeBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t rounded = roundUp(capacity);
  void* grown = ::VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  // Thrown before any member changes, so the old region and its content stay usable.
  if (grown == nullptr) throw std::bad_alloc();
  if (data_ != nullptr) {
    std::memcpy(grown, data_, capacity_);
    ::VirtualFree(data_, 0, MEM_RELEASE);
  }
  data_ = static_cast<char*>(grown);
  capacity_ = rounded;
}

}  // namespace tarvex
