#pragma once
// SplitNames: which file of a split a number goes to. The fields chosen
// (province, city, carrier; a city always brings its province) name the
// file, joined with "-" in that order whatever order they were asked in:
// 江苏省.txt, 江苏省-南京市.txt, 中国移动.txt, 江苏省-南京市-中国移动.txt. A
// number of no known place goes under 未知归属地, one of no known carrier
// under 未知运营商 (未知归属地-未知运营商.txt).
//
// The names come from segment data a user may import, so each is made safe
// as a file name on Windows and Linux alike: / \ : * ? " < > | and control
// characters become "_", trailing dots and blanks go, a reserved Windows
// device name (CON, NUL, COM1, ...) gets a "_" in front, and the length is
// capped at a whole UTF-8 character. Two places whose safe names are equal
// (or differ only in ASCII letter case, one file on Windows) share a file.
// Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "engine/atlas/SegmentAtlas.h"

namespace tarvex {

struct SplitFields {
  bool province = false;
  bool city = false;  // implies province
  bool carrier = false;

  bool any() const { return province || city || carrier; }
};

inline constexpr std::string_view kUnknownPlaceName = "未知归属地";
inline constexpr std::string_view kUnknownCarrierName = "未知运营商";
// The longest name, ".txt" included, in bytes: room below every system's
// 255 for the platform's own temporary and backup names.
inline constexpr std::size_t kMaxSplitNameBytes = 200;

// The file name (no folder) for a number of this place and carrier.
std::string splitFileName(const SegmentAtlas& atlas, SplitFields fields, SegmentPlace place);

// Every name a split with these fields can write, each once, in the
// atlas's order with the unknowns last.
std::vector<std::string> splitFileNames(const SegmentAtlas& atlas, SplitFields fields);

// `base` made safe as a file name, with ".txt" after it.
std::string safeFileName(std::string_view base);

// The key two names share when they name one file on some system.
std::string fileNameKey(std::string_view name);

}  // namespace tarvex
