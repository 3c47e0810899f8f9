/*
 * Builds the names of a split's files from a place, a carrier and the chosen fields. The parts are
 * joined, then forbidden bytes are replaced, the length is cut, trailing dots and blanks are
 * trimmed and device names are guarded, in that order. Listing the names takes the same path for
 * each city and carrier and drops repeats by their folded key.
 */
#include "engine/split/SplitNames.h"

#include <array>
#include <set>

namespace tarvex {

namespace {

bool isReservedDevice(std::string_view base) {
  // Windows takes the name before its first dot, trailing blanks ignored.
  std::string device(base.substr(0, base.find('.')));
  while (!device.empty() && device.back() == ' ') device.pop_back();
  for (char& c : device) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view name : kNames) {
    if (device == name) return true;
  }
  // The rest must match in full, so COM1 is reserved while COM10 and COMA are not.
  if (device.size() < 4 || (device.compare(0, 3, "COM") != 0 && device.compare(0, 3, "LPT") != 0)) return false;
  const std::string_view number = std::string_view(device).substr(3);
  // COM0 to COM9, and with a superscript 1, 2 or 3 (UTF-8).
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::string safeFileName(std::string_view base) {
  constexpr std::string_view kExtension = ".txt";
  constexpr std::string_view kForbidden = "/\\:*?\"<>|";
  std::string safe;
  for (const char c : base) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and pass
    // for control characters.
    safe += byte < 0x20 || byte == 0x7f || kForbidden.find(c) != std::string_view::npos ? '_' : c;
  }
  // At a character's start, so no half of one is left at the end.
  const std::size_t room = kMaxSplitNameBytes - kExtension.size() - 1;  // one for a "_" in front
  if (safe.size() > room) {
    // safe[cut] is the first byte dropped; a continuation byte there means a character would be
    // split. With room at 195, one ASCII letter followed by three-byte characters steps back from
    // 195 to 193, where a character begins.
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xc0) == 0x80) --cut;
    safe.resize(cut);
  }
  while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  std::string name;
  name.reserve(safe.size() + kExtension.size() + 1);
  // Tested after the trim, which can leave nothing: a base of dots alone becomes _.txt, and CON
  // becomes _CON.txt.
  if (safe.empty() || isReservedDevice(safe)) name += '_';
  name += safe;
  name += kExtension;
  return name;
}

std::string fileNameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::string splitFileName(const SegmentAtlas& atlas, SplitFields fields, SegmentPlace place) {
  std::string base;
  const auto add = [&base](std::string_view part) {
    if (!base.empty()) base += '-';
    base += part;
  };
  if (fields.province || fields.city) {
    // The city index alone decides whether the place is known; the province comes from the city's
    // atlas entry, not from place.province.
    if (place.city < 0) {
      add(kUnknownPlaceName);
    } else {
      const AtlasCity& city = atlas.cities()[static_cast<std::size_t>(place.city)];
      add(atlas.provinces()[static_cast<std::size_t>(city.province)].name);
      if (fields.city) add(city.name);
    }
  }
  if (fields.carrier) add(place.carrier == Carrier::Unknown ? kUnknownCarrierName : carrierName(place.carrier));
  return safeFileName(base);
}

std::vector<std::string> splitFileNames(const SegmentAtlas& atlas, SplitFields fields) {
  std::vector<std::string> names;
  std::set<std::string> keys;
  const int cities = static_cast<int>(atlas.cities().size());
  const int carriers = fields.carrier ? kCarrierKinds : 1;
  // The unknown place (-1) after every city.
  for (int c = 0; c <= cities; ++c) {
    SegmentPlace place;
    if (c < cities) {
      place.city = c;
      place.province = atlas.cities()[static_cast<std::size_t>(c)].province;
    }
    for (int k = 0; k < carriers; ++k) {
      place.carrier = static_cast<Carrier>((k + 1) % kCarrierKinds);  // the unknown carrier last
      std::string name = splitFileName(atlas, fields, place);
      // With only the province chosen, its cities all give one name; the first insertion keeps it
      // and the others are skipped.
      if (keys.insert(fileNameKey(name)).second) names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace tarvex
