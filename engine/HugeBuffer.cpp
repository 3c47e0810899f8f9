#include "engine/HugeBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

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

}  // namespace

HugeBuffer::~HugeBuffer() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
}

void HugeBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  const std::size_t rounded = roundUp(capacity);
  void* grown = MAP_FAILED;
#ifdef MREMAP_MAYMOVE
  // A small region moved into a huge one would keep its small pages and
  // the page table they sit in, so the first 2 MiB would fault in 4 KiB
  // steps; copying under 2 MiB is cheaper than that.
  if (data_ != nullptr && capacity_ >= kHugePage) {
    grown = ::mremap(data_, capacity_, rounded, MREMAP_MAYMOVE);
  }
#endif
  if (grown == MAP_FAILED) {
    grown = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) throw std::bad_alloc();
    if (data_ != nullptr) {
      std::memcpy(grown, data_, capacity_);
      ::munmap(data_, capacity_);
    }
  }
  data_ = static_cast<char*>(grown);
  capacity_ = rounded;
  adviseHuge(data_, capacity_);
}

}  // namespace tarvex
