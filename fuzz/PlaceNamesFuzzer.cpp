// Fuzzes what a user may type as a place, a carrier or a segment: the naming
// rule, the search and the suggestions never fail, and what they say holds
// together (a place's full name names that place alone; what a search shows
// is named by the text or holds it; a segment's city lies in its province).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/atlas/PlaceNames.h"
#include "fuzz/FuzzSupport.h"

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::vector<PlaceRef> named = findPlaces(atlas, text);
  for (const PlaceRef& place : named) {
    FUZZ_CHECK(findPlaces(atlas, fullPlaceName(atlas, place)) == std::vector<PlaceRef>{place});
  }
  for (const PlaceRef& place : searchPlaces(atlas, text)) {
    const bool isNamed = std::find(named.begin(), named.end(), place) != named.end();
    FUZZ_CHECK(text.empty() || isNamed || fullPlaceName(atlas, place).find(text) != std::string::npos);
  }
  const std::vector<std::string> suggestions = placesContaining(atlas, text);
  FUZZ_CHECK(suggestions.size() <= 5);
  for (const std::string& name : suggestions) FUZZ_CHECK(name.find(text) != std::string::npos);

  if (const auto carrier = findCarrier(text)) FUZZ_CHECK(*carrier != Carrier::Unknown);

  const SegmentPlace place = atlas.lookup(text.substr(0, SegmentAtlas::kSegmentLength));
  FUZZ_CHECK((place.city < 0) == (place.province < 0));
  if (place.city >= 0) FUZZ_CHECK(atlas.cities()[place.city].province == place.province);
  return 0;
}
