#pragma once
// SegmentAtlas: the place (province, city) and carrier of every mobile
// segment 1300000 .. 1999999, from libphonenumber's data as Debian ships it
// (python3-phonenumbers), resolved by longest prefix as the library resolves
// a number. make-atlas-table.py turns that data into a table at build time,
// so the programs read nothing at run time. Names are UTF-8.
//
// Provinces come in the order of their administrative division codes
// (北京市, 天津市, 河北省, ...); each province's cities by segment count,
// largest first. A city index names one city across all provinces. A
// municipality (北京市) is its own one city.
//
// Threads: the one atlas is unpacked on first use (thread-safe) and only
// read after that; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

enum class Carrier : std::uint8_t { Unknown, Mobile, Unicom, Telecom, Broadnet };
inline constexpr int kCarrierKinds = 5;  // Unknown included
// "中国移动", "中国联通", "中国电信", "中国广电"; "未知" for Unknown.
std::string_view carrierName(Carrier carrier);

// Segments per carrier, indexed by Carrier.
using CarrierCounts = std::array<std::int32_t, kCarrierKinds>;

struct AtlasCity {
  std::string_view name;       // as the atlas writes it: 南京市, 延边朝鲜族自治州
  std::string_view shortName;  // without its suffix: 南京, 延边
  int province = 0;
  CarrierCounts segments{};
  std::int32_t total() const;
};

struct AtlasProvince {
  std::string_view name;       // 江苏省, 广西壮族自治区, 北京市
  std::string_view shortName;  // 江苏, 广西, 北京
  std::vector<int> cities;     // city indexes, largest first
  CarrierCounts segments{};
  std::int32_t total() const;
};

// A segment's place and carrier; -1 for an unknown place.
struct SegmentPlace {
  int province = -1;
  int city = -1;
  Carrier carrier = Carrier::Unknown;
};

// A choice of segments: places x carriers. A segment is chosen when its
// place is chosen (one of the cities, or no place with unknownPlace) and
// its carrier is one of the carriers.
struct AtlasChoice {
  static constexpr std::uint8_t bit(Carrier c) { return std::uint8_t(1u << static_cast<unsigned>(c)); }
  static constexpr std::uint8_t kNamedCarriers = 0x1e;  // the four carriers
  static constexpr std::uint8_t kAnyCarrier = 0x1f;     // Unknown too

  std::vector<int> cities;    // city indexes, any order, repeats harmless
  bool unknownPlace = false;  // segments with no place
  std::uint8_t carriers = kNamedCarriers;

  bool operator==(const AtlasChoice&) const = default;
};

class SegmentAtlas {
 public:
  static constexpr std::int32_t kFirstSegment = 1300000;
  static constexpr std::int32_t kLastSegment = 1999999;
  static constexpr std::size_t kSegmentLength = 7;

  // The atlas the programs carry.
  static const SegmentAtlas& get();

  // The data's name and version, e.g. "libphonenumber" and "8.12.57".
  static std::string_view dataName();
  static std::string_view dataVersion();
  // "libphonenumber 8.12.57", for --version and the window.
  static std::string dataLabel();

  // The place and carrier of a segment; all unknown for a text that is not
  // seven ASCII digits from kFirstSegment to kLastSegment.
  SegmentPlace lookup(std::string_view segment) const;
  // The same for a segment's value, which must be in range.
  SegmentPlace at(std::int32_t segment) const;

  const std::vector<AtlasProvince>& provinces() const { return provinces_; }
  const std::vector<AtlasCity>& cities() const { return cities_; }
  // Segments with no place, per carrier (the chooser's 未知归属地).
  const CarrierCounts& unknownPlaceSegments() const { return unknownPlace_; }

  // How many segments the choice holds, and they themselves as 7-digit
  // texts, ascending.
  std::int32_t count(const AtlasChoice& choice) const;
  std::vector<std::string> segments(const AtlasChoice& choice) const;

 private:
  SegmentAtlas();

  // Per segment from kFirstSegment: city index + 1 (0: no place) times
  // kCarrierKinds plus the carrier.
  std::vector<std::uint16_t> codes_;
  std::vector<AtlasProvince> provinces_;
  std::vector<AtlasCity> cities_;
  CarrierCounts unknownPlace_{};
};

}  // namespace tarvex
