#include "engine/base/HugeBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tarvex {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t n) {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t unit = n >= kHugePage ? kHugePage : page;
  return (n + unit - 1) / unit * unit;
}

void adviseHuge(char* data, std::size_t capacity) {
#ifdef MADV_HUGEPAGE
  if (capacity >= kHugePage) ::madvise(data, capacity, MADV_HUGEPAGE);
#else
  (void)data;
  (void)capacity;
#endif
}

// A fresh mapping of `size` bytes; from 2 MiB on, starting on a 2 MiB
// boundary, as huge pages need. Null when the system refuses.
char* mapFresh(std::size_t size) {
  const std::size_t slack = size >= kHugePage ? kHugePage : 0;
  void* p = ::mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(p);
  if (slack != 0) {
    const std::size_t head = (kHugePage - reinterpret_cast<std::uintptr_t>(p) % kHugePage) % kHugePage;
    if (head != 0) ::munmap(start, head);
    if (slack - head != 0) ::munmap(start + head + size, slack - head);
    start += head;
  }
  return start;
}

}  // namespace

HugeBuffer::~HugeBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

void HugeBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t rounded = roundUp(capacity);
#ifdef MREMAP_MAYMOVE
  // Growing a huge region: in place where the address space allows, else
  // its pages move (no copy) to a fresh aligned place. Moving it anywhere
  // the system likes would lose the alignment, and the new part would
  // fault in 4 KiB pages.
  if (data_ != nullptr && capacity_ >= kHugePage) {
    if (::mremap(data_, capacity_, rounded, 0) != MAP_FAILED) {
      capacity_ = rounded;
      adviseHuge(data_, capacity_);
      return;
    }
    char* target = mapFresh(rounded);
    if (target == nullptr) throw std::bad_alloc();
    if (::mremap(data_, capacity_, rounded, MREMAP_MAYMOVE | MREMAP_FIXED, target) != MAP_FAILED) {
      data_ = target;
      capacity_ = rounded;
      adviseHuge(data_, capacity_);
      return;
    }
    ::munmap(target, rounded);
  }
#endif
  // A small region is copied: moved into a huge one it would keep its small
  // pages and their page table, so the first 2 MiB would fault in 4 KiB
  // steps.
  char* grown = mapFresh(rounded);
  if (grown == nullptr) throw std::bad_alloc();
  adviseHuge(grown, rounded);
  if (data_ != nullptr) {
    std::memcpy(grown, data_, capacity_);
    ::munmap(data_, capacity_);
  }
  data_ = grown;
  capacity_ = rounded;
}

}  // namespace tarvex
