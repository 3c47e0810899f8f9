#pragma once
// PlaceChoice: the --place and --carrier names turned into the atlas's
// choice of segments, or the message for a name the atlas does not know or
// cannot tell apart; and the text of --list-places. Names are UTF-8, as the
// arguments are, and compared with the atlas's own names as they are.
// Pure functions over the atlas; any thread.

#include <optional>
#include <string>
#include <vector>

#include "engine/atlas/SegmentAtlas.h"

namespace tarvex::cli {

struct NamedChoice {
  // Empty without --place and --carrier: the atlas adds nothing then.
  std::optional<AtlasChoice> choice;
  // For an unknown or ambiguous name: what was wrong, and on a second line
  // what the user may have meant; empty otherwise.
  std::string mistake;
};

// Places chosen: their cities (a province stands for all of its own), any
// carrier. Carriers chosen: those carriers, in every city and where the
// place is unknown. Both: the places' segments of those carriers.
NamedChoice chooseByName(const SegmentAtlas& atlas, const std::vector<std::string>& places,
                         const std::vector<std::string>& carriers);

// One line per city, "province<TAB>city<TAB>segments" and then, tab after
// tab, the segments of 中国移动, 中国联通, 中国电信 and 中国广电 (a city's
// segments of no carrier make up the difference), in the atlas's order.
std::string placeListText(const SegmentAtlas& atlas);

}  // namespace tarvex::cli
