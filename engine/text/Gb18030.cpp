/*
 * Decodes GB18030 bytes into UTF-8 and tests whether bytes are well-formed UTF-8. The decoder
 * walks its input once: lead and second byte choose the one-, two- or four-byte form, the table or
 * plain arithmetic gives a code point, and one shared writer appends it as UTF-8. Code point 0
 * means "no character" on every multi-byte path, so such a sequence ends the decoding at its first
 * byte. A real NUL byte takes the ASCII path and passes through.
 */
#include "engine/text/Gb18030.h"

#include <algorithm>
#include <cstdint>

#include "engine/text/Gb18030Table.h"

namespace tarvex {

namespace table = gb18030_table;

namespace {

void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The code point of a four-byte sequence's linear index below U+10000;
// 0 where the table has none.
std::uint32_t fourByteBmp(std::uint32_t linear) {
  if (linear >= table::kFourByteBmpEnd) return 0;
  const table::FourByteRange* begin = table::kFourByteRanges;
  const table::FourByteRange* end = begin + table::kFourByteRangeCount;
  // upper_bound gives the first range that starts after linear, so the range before it is the one
  // that holds it. With ranges starting at 0 and 36, index 40 steps back to the second and adds 4
  // to its first code point.
  const table::FourByteRange* range =
      std::upper_bound(begin, end, linear, [](std::uint32_t l, const table::FourByteRange& r) { return l < r.linear; });
  if (range == begin) return 0;
  --range;
  return static_cast<std::uint32_t>(range->first) + (linear - range->linear);
}

}  // namespace

bool isUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // ASCII in runs of eight, the common case.
    while (end - p >= 8) {
      // Put together byte by byte, so neither alignment nor byte order matters. A high bit
      // anywhere leaves the whole block to the single-byte path below.
      std::uint64_t block = 0;
      for (int i = 0; i < 8; ++i) block |= std::uint64_t{p[i]} << (8 * i);
      if ((block & 0x8080808080808080ull) != 0) break;
      p += 8;
    }
    if (p == end) break;
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int length = 0;
    std::uint32_t code = 0;
    // C0 and C1 could only start overlong forms, so two-byte sequences need no range check later.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (end - p < length) return false;
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // The lead alone can't rule these out: E0 80 80 decodes to 0, an overlong form, and ED A0 80
    // to the surrogate D800.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    p += length;
  }
  return true;
}

std::optional<std::string> utf8FromGb18030(std::string_view bytes, std::size_t* badOffset) {
  std::string out;
  // Chinese text: two bytes become three.
  out.reserve(bytes.size() + bytes.size() / 2);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const auto bad = [&](std::size_t at) -> std::optional<std::string> {
    if (badOffset != nullptr) *badOffset = at;
    return std::nullopt;
  };
  std::size_t i = 0;
  while (i < size) {
    const unsigned char b1 = data[i];
    if (b1 < 0x80) {
      out += static_cast<char>(b1);
      ++i;
      continue;
    }
    if (b1 == 0x80 || b1 == 0xFF || i + 1 >= size) return bad(i);
    const unsigned char b2 = data[i + 1];
    if ((b2 >= 0x40 && b2 <= 0x7E) || (b2 >= 0x80 && b2 <= 0xFE)) {
      // Closes the gap at 0x7F: trail 0x7E becomes 62, 0x80 becomes 63 and 0xFE becomes 189, the
      // last column of a lead's row.
      const int trail = b2 <= 0x7E ? b2 - 0x40 : b2 - 0x80 + 63;
      const char16_t unit = table::kTwoByte[(b1 - 0x81) * table::kTrails + trail];
      if (unit == 0) return bad(i);
      appendUtf8(out, unit);
      i += 2;
      continue;
    }
    if (b2 < 0x30 || b2 > 0x39 || i + 3 >= size) return bad(i);
    const unsigned char b3 = data[i + 2];
    const unsigned char b4 = data[i + 3];
    if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return bad(i);
    // A mixed-radix number: b4 has 10 values, b3 126 and b2 10, so rest runs from 0 to 12599 and
    // each lead byte spans 12600.
    const std::uint32_t rest = static_cast<std::uint32_t>(b2 - 0x30) * 1260 + static_cast<std::uint32_t>(b3 - 0x81) * 10 +
                               static_cast<std::uint32_t>(b4 - 0x30);
    std::uint32_t code = 0;
    // Leads 0x90 and up map straight onto U+10000 onwards: 90 30 81 30 is U+10000 and E3 32 9A 35
    // is U+10FFFF. Leads between or beyond the two groups leave code at 0 and fail.
    if (b1 <= 0x84) {
      code = fourByteBmp(static_cast<std::uint32_t>(b1 - 0x81) * 12600 + rest);
    } else if (b1 >= 0x90 && b1 <= 0xE3) {
      code = 0x10000 + static_cast<std::uint32_t>(b1 - 0x90) * 12600 + rest;
      if (code > 0x10FFFF) code = 0;
    }
    if (code == 0) return bad(i);
    appendUtf8(out, code);
    i += 4;
  }
  return out;
}

}  // namespace tarvex
