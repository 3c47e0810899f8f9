#pragma once
// Digits: the engine's one rule for ASCII digit strings: whether a text is
// all digits, and the value of a string of up to nine digits as a key (the
// digit table's index, the atlas's segment). digitKey reads the digits one
// by one; readDigitKey<N> gives the same answer from one 8-byte load, for
// the filter's inner loop over padded text.
// Pure functions; any thread.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace tarvex {

inline bool allDigits(std::string_view s) {
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of s when it is 1 to 9 ASCII digits; nothing otherwise.
inline std::optional<std::uint32_t> digitKey(std::string_view s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  std::uint32_t key = 0;
  for (const char c : s) {
    const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit > 9) return std::nullopt;
    key = key * 10 + digit;
  }
  return key;
}

// digitKey of the N (1 to 8) bytes at p, which must be readable for 8 bytes:
// true with key set when they are all digits.
template <std::size_t N>
inline bool readDigitKey(const char* p, std::uint32_t& key) {
  static_assert(N >= 1 && N <= 8);
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    // Only the first N bytes count; carries and borrows run from them
    // towards later bytes, and a byte that sends one is no digit itself.
    constexpr std::uint64_t kUsed = N == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * N)) - 1;
    const std::uint64_t digits = x - 0x3030303030303030ull;
    if ((((x + 0x4646464646464646ull) | digits) & 0x8080808080808080ull & kUsed) != 0) return false;
    // Leading zero digits in front, then the usual eight-digit combine.
    std::uint64_t v = digits << (8 * (8 - N));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    key = static_cast<std::uint32_t>(v);
    return true;
  } else {
    const std::optional<std::uint32_t> value = digitKey(std::string_view(p, N));
    if (!value) return false;
    key = *value;
    return true;
  }
}

}  // namespace tarvex
