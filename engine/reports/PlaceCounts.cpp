#include "engine/reports/PlaceCounts.h"

#include <algorithm>
#include <string_view>

#include "engine/reports/TabRows.h"

namespace tarvex {

std::vector<PlaceCount> countKeptByPlace(const SegmentAtlas& atlas, const KeptLines& kept) {
  // One counter per (place, carrier); place 0 is no place, so a segment
  // with neither shares its counter with a number that is no segment.
  const std::size_t places = atlas.cities().size() + 1;
  std::vector<std::int64_t> counters(places * kCarrierKinds, 0);
  kept.forEachNumber([&](std::string_view number) {
    const SegmentPlace place = atlas.lookup(number.substr(0, SegmentAtlas::kSegmentLength));
    ++counters[static_cast<std::size_t>(place.city + 1) * kCarrierKinds + static_cast<std::size_t>(place.carrier)];
  });

  // Counter order is the atlas order with no place first; the file puts it last.
  std::vector<PlaceCount> counts;
  for (std::size_t p = 1; p <= places; ++p) {
    const std::size_t place = p % places;
    for (int c = 0; c < kCarrierKinds; ++c) {
      const std::int64_t n = counters[place * kCarrierKinds + static_cast<std::size_t>(c)];
      if (n == 0) continue;
      PlaceCount count;
      count.place.carrier = static_cast<Carrier>(c);
      if (place != 0) {
        count.place.city = static_cast<int>(place - 1);
        count.place.province = atlas.cities()[place - 1].province;
      }
      count.count = n;
      counts.push_back(count);
    }
  }
  std::stable_sort(counts.begin(), counts.end(),
                   [](const PlaceCount& a, const PlaceCount& b) { return a.count > b.count; });
  return counts;
}

std::string placeCountsText(const SegmentAtlas& atlas, const std::vector<PlaceCount>& counts) {
  constexpr std::string_view kUnknown = "未知";
  std::string text;
  for (const PlaceCount& count : counts) {
    std::string_view province = kUnknown;
    std::string_view city = kUnknown;
    if (count.place.city >= 0) {
      province = atlas.provinces()[static_cast<std::size_t>(count.place.province)].name;
      city = atlas.cities()[static_cast<std::size_t>(count.place.city)].name;
    }
    appendTabRow(text, {province, city, carrierName(count.place.carrier), std::to_string(count.count)});
  }
  return text;
}


}  // namespace tarvex
