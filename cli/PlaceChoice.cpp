/*
 * Turns the place and carrier names of a command line into one AtlasChoice, or into a Chinese and
 * English message when a name fits nothing or fits several places. chooseByName resolves the
 * places first, then the carriers, and stops at the first name it cannot settle; the helpers above
 * it word the refusal and look for near names to suggest. When just one kind of name is given, the
 * other kind is left unrestricted. placeListText stands apart from this and prints the atlas's
 * cities with their segment counts.
 */
#include "cli/PlaceChoice.h"

#include <cstddef>
#include <string_view>

#include "engine/atlas/PlaceNames.h"

namespace tarvex::cli {

namespace {

// Suggestions are few; more would bury the line that says what was wrong.
constexpr std::size_t kMostSuggestions = 5;

// Joined with `separator`: "、" in a Chinese sentence, ", " in an English one.
std::string joined(const std::vector<std::string>& names, const char* separator) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += separator;
    text += name;
  }
  return text;
}

// A second line of a refusal: the Chinese label, then the English, each with
// the same names.
std::string namesLine(const char* chinese, const char* english, const std::vector<std::string>& names) {
  return std::string("\n  ") + chinese + "：" + joined(names, "、") + " / " + english + ": " + joined(names, ", ");
}

std::string unknownPlace(const SegmentAtlas& atlas, const std::string& name) {
  const std::vector<std::string> near = placesContaining(atlas, name, kMostSuggestions);
  const std::string first = "不认识的地区“" + name + "” / unknown place: " + name;
  if (near.empty()) return first + "\n  tarvex-cli --list-places 列出所有地区 / tarvex-cli --list-places lists the places";
  return first + namesLine("是否要找", "did you mean", near);
}

std::string unknownCarrier(const std::string& name) {
  std::vector<std::string> near;
  for (const std::string& known : carrierNames()) {
    // An empty name would be found at position 0 of every carrier, so it is kept out here and gets
    // the full list below.
    if (!name.empty() && known.find(name) != std::string::npos && near.size() < kMostSuggestions) {
      near.push_back(known);
    }
  }
  // There are only four carriers: without a near one, all of them help most.
  const std::string first = "不认识的运营商“" + name + "” / unknown carrier: " + name;
  if (near.empty()) return first + namesLine("可用的运营商", "carriers", carrierNames());
  return first + namesLine("是否要找", "did you mean", near);
}

}  // namespace

NamedChoice chooseByName(const SegmentAtlas& atlas, const std::vector<std::string>& places,
                         const std::vector<std::string>& carriers) {
  NamedChoice named;
  if (places.empty() && carriers.empty()) return named;
  AtlasChoice choice;
  for (const std::string& name : places) {
    const std::vector<PlaceRef> found = findPlaces(atlas, name);
    if (found.empty()) {
      named.mistake = unknownPlace(atlas, name);
      return named;
    }
    if (found.size() > 1) {
      std::vector<std::string> meanings;
      // The places found all answer to the same name, so the message lists their full names to
      // tell them apart.
      for (const PlaceRef& place : found) meanings.push_back(fullPlaceName(atlas, place));
      named.mistake = "地区“" + name + "”有多种含义（" + joined(meanings, "、") + "） / ambiguous place: " + name + " (" +
                      joined(meanings, ", ") + ")";
      return named;
    }
    const PlaceRef place = found.front();
    if (place.province) {
      const std::vector<int>& cities = atlas.provinces()[static_cast<std::size_t>(place.index)].cities;
      choice.cities.insert(choice.cities.end(), cities.begin(), cities.end());
    } else {
      choice.cities.push_back(place.index);
    }
  }
  // No places here means carriers were named, since the early return took the case of neither.
  // Every city is then chosen by its index, and segments of unknown place come along.
  if (places.empty()) {
    for (std::size_t c = 0; c < atlas.cities().size(); ++c) choice.cities.push_back(static_cast<int>(c));
    choice.unknownPlace = true;
  }

  // The mask starts at zero when carriers are named, so that each name adds its own bit; starting
  // from kAnyCarrier would let the others through. A carrier named twice sets the same bit again.
  choice.carriers = carriers.empty() ? AtlasChoice::kAnyCarrier : std::uint8_t{0};
  for (const std::string& name : carriers) {
    const std::optional<Carrier> carrier = findCarrier(name);
    if (!carrier) {
      named.mistake = unknownCarrier(name);
      return named;
    }
    choice.carriers |= AtlasChoice::bit(*carrier);
  }
  // Set only once every name has resolved, so a result with a mistake carries no choice.
  named.choice = std::move(choice);
  return named;
}

std::string placeListText(const SegmentAtlas& atlas) {
  std::string text;
  for (const AtlasProvince& province : atlas.provinces()) {
    for (const int c : province.cities) {
      const AtlasCity& city = atlas.cities()[static_cast<std::size_t>(c)];
      text += province.name;
      text += '\t';
      text += city.name;
      text += '\t';
      text += std::to_string(city.total());
      // This order is the column order of the line. A city with a total of 10 and counts of 4, 3,
      // 2 and 0 prints 10, 4, 3, 2, 0; the remaining 1 has no carrier.
      for (const Carrier carrier : {Carrier::Mobile, Carrier::Unicom, Carrier::Telecom, Carrier::Broadnet}) {
        text += '\t';
        text += std::to_string(city.segments[static_cast<std::size_t>(carrier)]);
      }
      text += '\n';
    }
  }
  return text;
}

}  // namespace tarvex::cli
