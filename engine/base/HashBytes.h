#pragma once
// hashBytes: a fast mix of a short run of bytes (numbers are a dozen bytes
// or so), for the tables that find repeated kept numbers. Not for anything
// an adversary chooses to collide: a collision costs time, never a wrong
// answer, as every table compares the bytes. Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvex {

inline std::uint64_t hashBytes(const char* p, std::size_t n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = n * kMul;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t block;
    std::memcpy(&block, p, 8);
    h = (h ^ block) * kMul;
    h ^= h >> 32;
  }
  if (n > 0) {
    std::uint64_t block = 0;
    std::memcpy(&block, p, n);
    h = (h ^ block) * kMul;
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

// The slot of `h` among `slots`, by the high bits of the product.
inline std::size_t slotOfHash(std::uint64_t h, std::size_t slots) {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * slots) >> 64);
}

}  // namespace tarvex
