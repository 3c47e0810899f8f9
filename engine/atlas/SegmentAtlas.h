#pragma once
// SegmentAtlas: the place (province, city) and carrier of every mobile
// segment 1300000 .. 1999999. Names are UTF-8.
//
// The built-in atlas is libphonenumber's data as Debian ships it
// (python3-phonenumbers), resolved by longest prefix as the library resolves
// a number, with the corrections of engine/atlas/corrections.tsv applied
// after it; a segment whose numbers the library does not take as valid has
// neither place nor carrier. make-atlas-table.py turns that into a table at
// build time, so the programs read nothing at run time.
//
// The data in use may add a user's own segment tables to that
// (SegmentData.h): patched() makes a new atlas from this one and the rows of
// a table; the built-in atlas itself never changes. A program chooses the
// atlas it uses once (the command line after reading --atlas, the window at
// start-up and after an import or a restore) and hands it to everything
// that needs places, never through a global.
//
// Provinces come in the order of their administrative division codes
// (北京市, 天津市, 河北省, ...); each province's cities by segment count,
// largest first. A city index names one city across all provinces; a patched
// atlas keeps the indexes of its base's cities and puts new cities after
// them. A municipality (北京市) is its own one city.
//
// Threads: the built-in atlas is unpacked on first use (thread-safe); every
// atlas is only read after it is made, from any thread.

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
  std::string name;       // as the atlas writes it: 南京市, 延边朝鲜族自治州
  std::string shortName;  // without its suffix: 南京, 延边
  int province = 0;
  CarrierCounts segments{};
  std::int32_t total() const;
};

struct AtlasProvince {
  std::string name;        // 江苏省, 广西壮族自治区, 北京市
  std::string shortName;   // 江苏, 广西, 北京
  std::vector<int> cities; // city indexes, largest first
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

// What a user's segment table changes in an atlas: cities the atlas does not
// have yet, and segments given a place and a carrier.
struct AtlasPatch {
  struct NewCity {
    int province = 0;
    std::string name;
    std::string shortName;
  };
  struct Row {
    std::int32_t segment = 0;  // kFirstSegment .. kLastSegment
    // -1: no place; below the atlas's city count one of its cities,
    // from there on cities[city - count].
    std::int32_t city = -1;
    Carrier carrier = Carrier::Unknown;
  };
  std::vector<NewCity> cities;
  std::vector<Row> rows;  // a later row for a segment wins
};

// A user's table the atlas holds beyond the built-in data, for its label.
struct AtlasSource {
  std::string name;           // the file's name as the program shows it
  std::int32_t segments = 0;  // how many segments it names
};

class SegmentAtlas {
 public:
  static constexpr std::int32_t kFirstSegment = 1300000;
  static constexpr std::int32_t kLastSegment = 1999999;
  static constexpr std::size_t kSegmentLength = 7;

  // The atlas the programs carry: libphonenumber's data with the corrections.
  static const SegmentAtlas& builtIn();

  // The built-in data's name and version, e.g. "libphonenumber" and "8.12.57".
  static std::string_view dataName();
  static std::string_view dataVersion();
  // How many corrections the built-in data carries.
  static int correctionCount();
  // The built-in data as the programs name it: "libphonenumber 8.12.57 with
  // corrections" and "libphonenumber 8.12.57（含更正）".
  static std::string builtInLabel();
  static std::string builtInLabelChinese();

  // A copy of this atlas in which each row of the patch replaces the data of
  // its segment; segments the patch does not name keep theirs. The patch's
  // city indexes are this atlas's; `source` joins sources(). Throws
  // std::invalid_argument for a row out of range (a patch made for another
  // atlas).
  SegmentAtlas patched(const AtlasPatch& patch, AtlasSource source) const;

  // The users' tables this atlas holds beyond the built-in data, in order.
  const std::vector<AtlasSource>& sources() const { return sources_; }
  // The data this atlas holds: the built-in label alone, or with the users'
  // tables in front: "a.csv (3 segments) and libphonenumber 8.12.57 with
  // corrections", "a.csv（3 个号段）与 libphonenumber 8.12.57（含更正）".
  std::string label() const;
  std::string labelChinese() const;

  // The place and carrier of a segment; all unknown for a text that is not
  // seven ASCII digits from kFirstSegment to kLastSegment.
  SegmentPlace lookup(std::string_view segment) const;
  // The same for a segment's value, which must be in range.
  SegmentPlace at(std::int32_t segment) const;
  // The same as one number, (city + 1) * kCarrierKinds + carrier (city -1
  // for no place): for tables of every segment made at once.
  std::uint32_t placeCodeAt(std::int32_t segment) const {
    return codes_[static_cast<std::size_t>(segment - kFirstSegment)];
  }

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
  // The counts of every province, city and of no place, and each province's
  // cities in order, from codes_.
  void countSegments();

  // Per segment from kFirstSegment: city index + 1 (0: no place) times
  // kCarrierKinds plus the carrier.
  std::vector<std::uint32_t> codes_;
  std::vector<AtlasProvince> provinces_;
  std::vector<AtlasCity> cities_;
  CarrierCounts unknownPlace_{};
  std::vector<AtlasSource> sources_;
};

// The same choice in another atlas: its cities found there by province and
// name (those the other atlas lacks left out), the rest as it is.
AtlasChoice sameChoiceIn(const SegmentAtlas& from, const AtlasChoice& choice, const SegmentAtlas& to);

}  // namespace tarvex
