#pragma once
// Gb18030: text in GB18030 (China's national encoding, which includes GBK
// and GB2312: what Chinese Windows and Excel save as "ANSI") turned into
// UTF-8, and the UTF-8 test that tells the two apart. The table comes from
// Python's gb18030 codec at build time (make-gb18030-table.py), so every
// system reads the same characters without a conversion library.
// Pure functions; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// True when the bytes are well-formed UTF-8: no overlong form, no
// surrogate, nothing beyond U+10FFFF, no sequence cut short.
bool isUtf8(std::string_view bytes);

// The UTF-8 text of GB18030 bytes (one, two and four bytes a character;
// ASCII stays as it is). Nothing when a byte sequence is not GB18030, with
// `badOffset`, when given, set to where that sequence starts.
std::optional<std::string> utf8FromGb18030(std::string_view bytes, std::size_t* badOffset = nullptr);

}  // namespace tarvex
