/*
 * Unpacks the generated table into one number per segment and answers lookups, counts and listings
 * from it. The constructor fills codes_ in two passes, places and then carriers, and countSegments
 * derives the totals per city, per province and for no place. patched copies an atlas, overwrites
 * codes and counts again, since the totals are only right if rebuilt after codes_ changes. A
 * choice is expanded into one flag per code, which count applies to the totals and segments to the
 * codes themselves. sameChoiceIn carries a choice into another atlas, where the city indexes may
 * differ.
 */
#include "engine/atlas/SegmentAtlas.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/text/Digits.h"
#include "engine/atlas/AtlasTable.h"

namespace tarvex {

namespace table = atlas_table;

namespace {

// Both ends are included: 1999999 - 1300000 + 1 = 700000.
constexpr std::size_t kSegments = SegmentAtlas::kLastSegment - SegmentAtlas::kFirstSegment + 1;

std::int32_t sum(const CarrierCounts& counts) {
  std::int32_t total = 0;
  for (const std::int32_t n : counts) total += n;
  return total;
}

// The table is made at build time; a malformed one is a build fault, found
// by the first test that touches the atlas.
[[noreturn]] void malformed(const char* what) {
  throw std::logic_error(std::string("segment atlas table: ") + what);
}

}  // namespace

std::string_view carrierName(Carrier carrier) {
  switch (carrier) {
    case Carrier::Mobile: return "中国移动";
    case Carrier::Unicom: return "中国联通";
    case Carrier::Telecom: return "中国电信";
    case Carrier::Broadnet: return "中国广电";
    // There is no default case: Unknown, or a value outside the enum, leaves the switch and gets
    // 未知.
    case Carrier::Unknown: break;
  }
  return "未知";
}

std::int32_t AtlasCity::total() const { return sum(segments); }
std::int32_t AtlasProvince::total() const { return sum(segments); }

const SegmentAtlas& SegmentAtlas::builtIn() {
  // Built on the first call, while other threads that arrive wait for it. If the constructor
  // throws, the static stays unbuilt and the next call tries again.
  static const SegmentAtlas atlas;
  return atlas;
}

std::string_view SegmentAtlas::dataName() { return table::kDataName; }
std::string_view SegmentAtlas::dataVersion() { return table::kDataVersion; }
int SegmentAtlas::correctionCount() { return table::kCorrectionCount; }

std::string SegmentAtlas::builtInLabel() {
  std::string label = std::string(dataName()) + " " + std::string(dataVersion());
  if (correctionCount() > 0) label += " with corrections";
  return label;
}

std::string SegmentAtlas::builtInLabelChinese() {
  std::string label = std::string(dataName()) + " " + std::string(dataVersion());
  if (correctionCount() > 0) label += "（含更正）";
  return label;
}

std::string SegmentAtlas::label() const {
  std::string text;
  // Tables are listed in the order patched() appended them, oldest first.
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (i > 0) text += ", ";
    const std::int32_t n = sources_[i].segments;
    text += sources_[i].name + " (" + std::to_string(n) + (n == 1 ? " segment)" : " segments)");
  }
  return text.empty() ? builtInLabel() : text + " and " + builtInLabel();
}

std::string SegmentAtlas::labelChinese() const {
  std::string text;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (i > 0) text += "、";
    text += sources_[i].name + "（" + std::to_string(sources_[i].segments) + " 个号段）";
  }
  return text.empty() ? builtInLabelChinese() : text + "与 " + builtInLabelChinese();
}

SegmentAtlas::SegmentAtlas() : codes_(kSegments, 0) {
  provinces_.resize(static_cast<std::size_t>(table::kProvinceCount));
  for (int i = 0; i < table::kProvinceCount; ++i) {
    provinces_[i].name = table::kProvinces[i].name;
    provinces_[i].shortName = table::kProvinces[i].shortName;
  }
  cities_.resize(static_cast<std::size_t>(table::kCityCount));
  for (int i = 0; i < table::kCityCount; ++i) {
    const table::CityRow& row = table::kCities[i];
    // Checked before the row is stored, because the province is used as an unchecked index below,
    // and again when segments are counted.
    if (row.province < 0 || row.province >= table::kProvinceCount) malformed("city without province");
    cities_[i].name = row.name;
    cities_[i].shortName = row.shortName;
    cities_[i].province = row.province;
    // This is table order for now; countSegments sorts the list once the totals exist.
    provinces_[static_cast<std::size_t>(row.province)].cities.push_back(i);
  }

  // Places first (city index + 1), then each segment's carrier beside it.
  std::size_t segment = 0;
  std::size_t pos = 0;
  // Takes seven bits per byte, lowest group first, while the high bit announces another byte. The
  // bytes 0xE8 0x07 give 104 + 7 * 128 = 1000. It fails when the table ends inside a number or
  // when a sixth byte would be needed.
  const auto varint = [&pos] {
    std::uint32_t value = 0;
    for (int shift = 0;; shift += 7) {
      if (pos >= table::kPlaceRunsSize || shift > 28) malformed("place runs cut short");
      const unsigned char byte = table::kPlaceRuns[pos++];
      value |= std::uint32_t{byte & 0x7fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
  };
  while (pos < table::kPlaceRunsSize) {
    const std::uint32_t length = varint();
    const std::uint32_t place = varint();
    // A place equal to kCityCount is valid, because 0 means no place and cities count from 1. The
    // length is compared with the room left, a subtraction that cannot wrap because segment never
    // passes kSegments.
    if (place > static_cast<std::uint32_t>(table::kCityCount) || length > kSegments - segment) {
      malformed("place run out of range");
    }
    for (std::uint32_t i = 0; i < length; ++i) codes_[segment++] = place * kCarrierKinds;
  }
  if (segment != kSegments) malformed("place runs do not cover every segment");
  // The second walk starts again at the first segment. Adding the carrier works because the first
  // pass left a multiple of kCarrierKinds in each code: city index 3 with carrier 2 becomes 4 * 5
  // + 2 = 22, which divides back into 4, remainder 2.
  segment = 0;
  for (int r = 0; r < table::kCarrierRunCount; ++r) {
    const table::CarrierRun& run = table::kCarrierRuns[r];
    if (run.carrier < 0 || run.carrier >= kCarrierKinds || run.length < 0 ||
        static_cast<std::size_t>(run.length) > kSegments - segment) {
      malformed("carrier run out of range");
    }
    for (int i = 0; i < run.length; ++i) codes_[segment++] += static_cast<std::uint32_t>(run.carrier);
  }
  // Without this check a table that ends early would leave the last segments with carrier Unknown
  // and no sign of it.
  if (segment != kSegments) malformed("carrier runs do not cover every segment");
  countSegments();
}

void SegmentAtlas::countSegments() {
  // Cleared first because patched() runs this on a copy that still holds the totals of its base.
  unknownPlace_ = {};
  for (AtlasProvince& province : provinces_) province.segments = {};
  for (AtlasCity& city : cities_) city.segments = {};
  for (const std::uint32_t code : codes_) {
    const std::uint32_t place = code / kCarrierKinds;
    const std::size_t carrier = code % kCarrierKinds;
    if (place == 0) {
      ++unknownPlace_[carrier];
    } else {
      AtlasCity& city = cities_[place - 1];
      ++city.segments[carrier];
      // Province totals are reached through the city, so a segment without a place counts for no
      // province.
      ++provinces_[static_cast<std::size_t>(city.province)].segments[carrier];
    }
  }
  // Largest first; equal counts keep their order (the table's, then new
  // cities in the order they came).
  for (AtlasProvince& province : provinces_) {
    // Must follow the counting, since total() reads the new counts. Only the index lists are
    // reordered; cities_ keeps its order, so the city numbers inside codes_ stay valid.
    std::stable_sort(province.cities.begin(), province.cities.end(), [this](int a, int b) {
      return cities_[static_cast<std::size_t>(a)].total() > cities_[static_cast<std::size_t>(b)].total();
    });
  }
}

SegmentAtlas SegmentAtlas::patched(const AtlasPatch& patch, AtlasSource source) const {
  // All changes go to this copy, so a patch rejected halfway leaves the atlas it was called on as
  // it was.
  SegmentAtlas atlas = *this;
  for (const AtlasPatch::NewCity& added : patch.cities) {
    if (added.province < 0 || static_cast<std::size_t>(added.province) >= atlas.provinces_.size()) {
      throw std::invalid_argument("segment atlas patch: a city without a province");
    }
    AtlasCity city;
    city.name = added.name;
    city.shortName = added.shortName;
    city.province = added.province;
    // The size before the push_back below is the index the new city is about to get.
    atlas.provinces_[static_cast<std::size_t>(added.province)].cities.push_back(static_cast<int>(atlas.cities_.size()));
    atlas.cities_.push_back(std::move(city));
  }
  for (const AtlasPatch::Row& row : patch.rows) {
    // New cities have joined by now, so rows may name them. With 340 cities and one added, the
    // highest city a row may have is 340, as 340 + 1 does not exceed the new size of 341. A city
    // of -1 becomes place 0.
    if (row.segment < kFirstSegment || row.segment > kLastSegment || row.city < -1 ||
        static_cast<std::size_t>(row.city + 1) > atlas.cities_.size()) {
      throw std::invalid_argument("segment atlas patch: a row out of range");
    }
    atlas.codes_[static_cast<std::size_t>(row.segment - kFirstSegment)] =
        static_cast<std::uint32_t>(row.city + 1) * kCarrierKinds + static_cast<std::uint32_t>(row.carrier);
  }
  atlas.countSegments();
  atlas.sources_.push_back(std::move(source));
  return atlas;
}

SegmentPlace SegmentAtlas::at(std::int32_t segment) const {
  // The range is not checked here: 1300000 reads entry 0 and 1999999 entry 699999, and lookup
  // turns away anything outside before calling.
  const std::uint32_t code = codes_[static_cast<std::size_t>(segment - kFirstSegment)];
  SegmentPlace place;
  place.carrier = static_cast<Carrier>(code % kCarrierKinds);
  if (const std::uint32_t city = code / kCarrierKinds; city != 0) {
    place.city = static_cast<int>(city - 1);
    place.province = cities_[city - 1].province;
  }
  return place;
}

SegmentPlace SegmentAtlas::lookup(std::string_view segment) const {
  if (segment.size() != kSegmentLength) return {};
  const std::optional<std::uint32_t> value = digitKey(segment);
  if (!value || *value < kFirstSegment || *value > kLastSegment) return {};
  return at(static_cast<std::int32_t>(*value));
}

namespace {

// Which codes (place x carrier) the choice takes, as a flag per code.
std::vector<bool> chosenCodes(const AtlasChoice& choice, std::size_t cityCount) {
  // Laid out like the values in codes_, with place 0 for no place, so a segment's code serves
  // directly as the index.
  std::vector<bool> chosen((cityCount + 1) * kCarrierKinds, false);
  const auto take = [&](std::size_t place) {
    for (int c = 0; c < kCarrierKinds; ++c) {
      // kNamedCarriers is 0x1e, with bit 0 clear, so for city index 3 the flags 21 to 24 are set
      // and flag 20, that city with an Unknown carrier, is not.
      if ((choice.carriers & AtlasChoice::bit(static_cast<Carrier>(c))) != 0) {
        chosen[place * kCarrierKinds + static_cast<std::size_t>(c)] = true;
      }
    }
  };
  if (choice.unknownPlace) take(0);
  for (const int city : choice.cities) {
    // An index this atlas does not have is skipped. A repeated one sets the same flags again, so
    // its segments are not counted twice.
    if (city >= 0 && static_cast<std::size_t>(city) < cityCount) take(static_cast<std::size_t>(city) + 1);
  }
  return chosen;
}

}  // namespace

std::int32_t SegmentAtlas::count(const AtlasChoice& choice) const {
  // Adds up the ready totals of the chosen codes, which spares a walk over all 700000 segments.
  const std::vector<bool> chosen = chosenCodes(choice, cities_.size());
  std::int32_t total = 0;
  for (std::size_t code = 0; code < chosen.size(); ++code) {
    if (!chosen[code]) continue;
    const std::size_t place = code / kCarrierKinds;
    const std::size_t carrier = code % kCarrierKinds;
    total += place == 0 ? unknownPlace_[carrier] : cities_[place - 1].segments[carrier];
  }
  return total;
}

std::vector<std::string> SegmentAtlas::segments(const AtlasChoice& choice) const {
  const std::vector<bool> chosen = chosenCodes(choice, cities_.size());
  std::vector<std::string> out;
  // count() works from the same flags, so this is the final size and the list does not grow in
  // steps.
  out.reserve(static_cast<std::size_t>(count(choice)));
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    // Walking codes_ by index yields the texts in ascending order, and the range makes each of
    // them seven digits long.
    if (chosen[codes_[i]]) out.push_back(std::to_string(kFirstSegment + static_cast<std::int32_t>(i)));
  }
  return out;
}

AtlasChoice sameChoiceIn(const SegmentAtlas& from, const AtlasChoice& choice, const SegmentAtlas& to) {
  // Copies the carriers and unknownPlace as well; only the city indexes are tied to one atlas and
  // have to be found again.
  AtlasChoice same = choice;
  same.cities.clear();
  for (const int c : choice.cities) {
    if (c < 0 || static_cast<std::size_t>(c) >= from.cities().size()) continue;
    const AtlasCity& city = from.cities()[static_cast<std::size_t>(c)];
    // Both atlases have the built-in provinces in one order.
    if (static_cast<std::size_t>(city.province) >= to.provinces().size()) continue;
    // Searches only the same province, so a city of the same name elsewhere is not taken. When
    // none matches, the loop ends without adding anything and the city drops out of the choice.
    for (const int t : to.provinces()[static_cast<std::size_t>(city.province)].cities) {
      if (to.cities()[static_cast<std::size_t>(t)].name == city.name) {
        same.cities.push_back(t);
        break;
      }
    }
  }
  return same;
}

}  // namespace tarvex
