/*
 * Matches text against the provinces, cities and carriers of a SegmentAtlas, byte for byte, and
 * turns matches back into full names. findPlaces decides what a name means; searchPlaces asks it
 * first and falls back to a substring search over the full names, the same search placesContaining
 * makes. findProvince and findCityOf resolve one level each, and the province index from the first
 * can feed the second. Places are returned as indexes into the atlas passed in, so they must be
 * read against that atlas or one that keeps its indexes.
 */
#include "engine/atlas/PlaceNames.h"

#include <algorithm>
#include <array>

namespace tarvex {

namespace {

bool isEither(std::string_view name, std::string_view full, std::string_view shortName) {
  return name == full || name == shortName;
}

// A city with its province in front: 江苏省南京市, 江苏南京, 江苏省南京, 江苏南京市.
bool isCityWithProvince(std::string_view name, const AtlasProvince& province, const AtlasCity& city) {
  // For 江苏省南京 the front 江苏省 leaves 南京, the city's short name, and matches. The front 江苏 would
  // leave 省南京, which is neither form. The size test makes sure that something is left after the
  // front.
  for (const std::string_view front : {province.name, province.shortName}) {
    if (name.size() > front.size() && name.substr(0, front.size()) == front &&
        isEither(name.substr(front.size()), city.name, city.shortName)) {
      return true;
    }
  }
  return false;
}

void addOnce(std::vector<PlaceRef>& places, PlaceRef place) {
  if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
}

}  // namespace

std::vector<PlaceRef> findPlaces(const SegmentAtlas& atlas, std::string_view name) {
  std::vector<PlaceRef> full;
  // Kept apart from the full matches because a single full match discards all of these at the end.
  std::vector<PlaceRef> shortened;
  if (name.empty()) return full;
  const auto& provinces = atlas.provinces();
  const auto& cities = atlas.cities();
  for (std::size_t p = 0; p < provinces.size(); ++p) {
    const PlaceRef ref{true, static_cast<int>(p)};
    if (name == provinces[p].name) addOnce(full, ref);
    else if (name == provinces[p].shortName) addOnce(shortened, ref);
  }
  for (std::size_t c = 0; c < cities.size(); ++c) {
    const AtlasCity& city = cities[c];
    const PlaceRef ref{false, static_cast<int>(c)};
    const AtlasProvince& province = provinces[static_cast<std::size_t>(city.province)];
    // A name with its province in front counts as full even when both halves are shortened: 江苏南京
    // ranks with 南京市, not with 南京.
    if (name == city.name || isCityWithProvince(name, province, city)) addOnce(full, ref);
    else if (name == city.shortName) addOnce(shortened, ref);
  }
  std::vector<PlaceRef> found = full.empty() ? shortened : full;
  // A province named like one of its own cities (吉林, or a municipality
  // and its one city) means the province.
  std::erase_if(found, [&](const PlaceRef& ref) {
    // The predicate searches the same vector that is being compacted. Provinces were added before
    // cities and are kept here, so they stay unmoved at the front and are still found after cities
    // have been dropped.
    if (ref.province) return false;
    const PlaceRef owner{true, cities[static_cast<std::size_t>(ref.index)].province};
    // For 海南 the city 海南藏族自治州 belongs to 青海省, which is not in the list, so both matches stay and
    // the caller sees an ambiguous name.
    return std::find(found.begin(), found.end(), owner) != found.end();
  });
  return found;
}

std::string fullPlaceName(const SegmentAtlas& atlas, PlaceRef place) {
  if (place.province) return std::string(atlas.provinces()[static_cast<std::size_t>(place.index)].name);
  const AtlasCity& city = atlas.cities()[static_cast<std::size_t>(place.index)];
  const AtlasProvince& province = atlas.provinces()[static_cast<std::size_t>(city.province)];
  // Without this test a municipality's city would come out doubled, as 北京市北京市.
  if (province.name == city.name) return std::string(city.name);
  return std::string(province.name) + std::string(city.name);
}

namespace {

// Every place in atlas order: each province, then its cities (a
// municipality's one city is the province itself and is left out).
template <class Visit>
void eachPlace(const SegmentAtlas& atlas, Visit&& visit) {
  const auto& provinces = atlas.provinces();
  for (std::size_t p = 0; p < provinces.size(); ++p) {
    visit(PlaceRef{true, static_cast<int>(p)});
    // Walks the province's own list, not cities(), so its cities come largest first and those
    // added by a patch fall into place among them.
    for (const int c : provinces[p].cities) {
      if (atlas.cities()[static_cast<std::size_t>(c)].name != provinces[p].name) visit(PlaceRef{false, c});
    }
  }
}

}  // namespace

std::vector<std::string> placesContaining(const SegmentAtlas& atlas, std::string_view text,
                                          std::size_t most) {
  std::vector<std::string> names;
  if (text.empty()) return names;
  eachPlace(atlas, [&](PlaceRef place) {
    // eachPlace cannot be stopped early, so once the limit is reached the remaining visits return
    // before building a name. A limit of 0 gives an empty list.
    if (names.size() >= most) return;
    std::string name = fullPlaceName(atlas, place);
    if (name.find(text) != std::string::npos) names.push_back(std::move(name));
  });
  return names;
}

std::vector<PlaceRef> searchPlaces(const SegmentAtlas& atlas, std::string_view text) {
  std::vector<PlaceRef> places;
  if (text.empty()) {
    for (std::size_t p = 0; p < atlas.provinces().size(); ++p) places.push_back({true, static_cast<int>(p)});
    return places;
  }
  // A recognised name is not widened: 吉林 gives the province alone, although 吉林省吉林市 contains it
  // too. Only text that names no place reaches the substring search.
  places = findPlaces(atlas, text);
  if (!places.empty()) return places;
  eachPlace(atlas, [&](PlaceRef place) {
    if (fullPlaceName(atlas, place).find(text) != std::string::npos) places.push_back(place);
  });
  return places;
}

namespace {

// Holds just the short word, as the full name comes from carrierName(). Unknown has no entry, so
// findCarrier does not accept 未知.
struct CarrierName {
  std::string_view shortName;
  Carrier carrier;
};
constexpr std::array<CarrierName, 4> kCarrierNames = {{
    {"移动", Carrier::Mobile},
    {"联通", Carrier::Unicom},
    {"电信", Carrier::Telecom},
    {"广电", Carrier::Broadnet},
}};

}  // namespace

std::optional<Carrier> findCarrier(std::string_view name) {
  for (const CarrierName& known : kCarrierNames) {
    if (name == known.shortName || name == carrierName(known.carrier)) return known.carrier;
  }
  return std::nullopt;
}

Carrier carrierByWord(std::string_view text) {
  Carrier found = Carrier::Unknown;
  for (const CarrierName& known : kCarrierNames) {
    if (text.find(known.shortName) == std::string_view::npos) continue;
    // Unknown in found means no match yet, which works because the table has no Unknown entry.
    // 移动联通 first sets Mobile, then meets 联通 and ends here.
    if (found != Carrier::Unknown) return Carrier::Unknown;  // two carriers: none of them
    found = known.carrier;
  }
  return found;
}

std::optional<int> findProvince(const SegmentAtlas& atlas, std::string_view name) {
  if (name.empty()) return std::nullopt;
  const auto& provinces = atlas.provinces();
  for (std::size_t p = 0; p < provinces.size(); ++p) {
    if (isEither(name, provinces[p].name, provinces[p].shortName)) return static_cast<int>(p);
  }
  return std::nullopt;
}

std::optional<int> findCityOf(const SegmentAtlas& atlas, int province, std::string_view name) {
  // Checked before it is used as an index; the -1 of a SegmentPlace without a province gives
  // nothing.
  if (name.empty() || province < 0 || static_cast<std::size_t>(province) >= atlas.provinces().size()) {
    return std::nullopt;
  }
  const AtlasProvince& owner = atlas.provinces()[static_cast<std::size_t>(province)];
  // The first shortened match waits here until the whole list is searched, because a later city
  // may bear the same name in full and must win. As the list is largest first, the larger of two
  // cities with one short name is kept.
  std::optional<int> shortened;
  for (const int c : owner.cities) {
    const AtlasCity& city = atlas.cities()[static_cast<std::size_t>(c)];
    if (name == city.name || isCityWithProvince(name, owner, city)) return c;
    if (name == city.shortName && !shortened) shortened = c;
  }
  // A municipality's one city has the province's names.
  return shortened;
}

namespace {

// Nationalities written before 自治州, as make-atlas-table.py knows them.
constexpr std::array<std::string_view, 19> kNationalities = {
    "朝鲜族", "土家族", "布依族", "哈尼族", "景颇族", "傈僳族", "蒙古族", "柯尔克孜", "哈萨克", "蒙古",
    "藏族",   "羌族",   "苗族",   "侗族",   "彝族",   "傣族",   "白族",   "壮族",     "回族"};
constexpr std::array<std::string_view, 5> kCitySuffixes = {"自治州", "地区", "林区", "盟", "市"};

bool endsWith(std::string_view text, std::string_view end) {
  // Strictly longer, so cutting the suffix always leaves something: 市 alone does not count as
  // ending in 市, and cityShortName returns it whole.
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string cityShortName(std::string_view name) {
  for (const std::string_view suffix : kCitySuffixes) {
    if (!endsWith(name, suffix)) continue;
    std::string_view stem = name.substr(0, name.size() - suffix.size());
    if (suffix == "自治州") {
      // Repeats until a pass strips nothing, because the list order need not match the order in
      // the name. 湘西土家族苗族自治州 loses 苗族 in the first pass, after 土家族 was already tried, and 土家族 in
      // the second, leaving 湘西.
      for (bool stripped = true; stripped;) {
        stripped = false;
        for (const std::string_view nationality : kNationalities) {
          if (endsWith(stem, nationality)) {
            stem.remove_suffix(nationality.size());
            stripped = true;
          }
        }
      }
    }
    return std::string(stem);
  }
  return std::string(name);
}

std::vector<std::string> carrierNames() {
  std::vector<std::string> names;
  for (const CarrierName& known : kCarrierNames) names.emplace_back(known.shortName);
  for (const CarrierName& known : kCarrierNames) names.emplace_back(carrierName(known.carrier));
  return names;
}

}  // namespace tarvex
