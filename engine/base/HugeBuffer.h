#pragma once
// HugeBuffer: a growable raw memory region for the per-file buffers (file
// text, line index, kept numbers), taken straight from the system's virtual
// memory rather than the heap. POSIX (platform/HugeBufferPosix.cpp): anonymous
// mappings, from 2 MiB on advised to use transparent huge pages (faulting a
// 100 MB file in page by page costs more than reading it), grown by remapping
// where the system allows. Windows (platform/HugeBufferWindows.cpp):
// VirtualAlloc. Bytes never written read as zero, and cost no memory until
// touched. Move-only; not thread-safe.

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

namespace tarvex {

class HugeBuffer {
 public:
  HugeBuffer() = default;
  ~HugeBuffer();
  HugeBuffer(HugeBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}
  HugeBuffer& operator=(HugeBuffer&& other) noexcept {
    HugeBuffer gone(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

  // Makes room for at least `capacity` bytes, keeping the content. Throws
  // std::bad_alloc when the system refuses.
  void reserve(std::size_t capacity);

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// A growable array of trivially copyable values on a HugeBuffer.
template <typename T>
class HugeArray {
 public:
  void reserve(std::size_t n) {
    if (n > buffer_.capacity() / sizeof(T)) buffer_.reserve(n * sizeof(T));
  }
  void push_back(T value) {
    if (size_ == buffer_.capacity() / sizeof(T)) reserve(size_ < 1024 ? 1024 : size_ * 2);
    std::memcpy(buffer_.data() + size_ * sizeof(T), &value, sizeof(T));
    ++size_;
  }
  // Makes the array n values long; new values are zero.
  void resize(std::size_t n) {
    reserve(n);
    if (n > size_) std::memset(buffer_.data() + size_ * sizeof(T), 0, (n - size_) * sizeof(T));
    size_ = n;
  }
  void set(std::size_t i, T value) { std::memcpy(buffer_.data() + i * sizeof(T), &value, sizeof(T)); }
  T operator[](std::size_t i) const {
    T value;
    std::memcpy(&value, buffer_.data() + i * sizeof(T), sizeof(T));
    return value;
  }
  std::size_t size() const { return size_; }

 private:
  HugeBuffer buffer_;
  std::size_t size_ = 0;
};

}  // namespace tarvex
