#pragma once
// PlaceNames: the one rule by which people name a place of the atlas, used
// by the command line's --place and the chooser's search field alike.
//
// A place is a province or a city, named
// - as the atlas writes it: 江苏省, 南京市, 延边朝鲜族自治州, 北京市;
// - without its suffix (省, 市, 自治区 or 自治州 with the nationalities before
//   it, 地区, 盟, 林区): 江苏, 南京, 延边, 广西, 北京;
// - a city with its province in front, in either form: 江苏省南京市, 江苏南京.
// A name written in full wins over a shortened one. A short name that is a
// province and one of its own cities (吉林) means the province. A name that
// still means more than one place (海南: 海南省, and 海南藏族自治州 in 青海省)
// is ambiguous. Names are UTF-8 and compared byte for byte.
// Pure functions over the atlas; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/atlas/SegmentAtlas.h"

namespace tarvex {

struct PlaceRef {
  bool province = false;
  int index = 0;  // into provinces() or cities()
  bool operator==(const PlaceRef&) const = default;
};

// The places the name means: none (unknown), one, or several (ambiguous).
std::vector<PlaceRef> findPlaces(const SegmentAtlas& atlas, std::string_view name);

// The place's full name: 江苏省 for a province, 江苏省南京市 for a city, 北京市
// for a municipality's one city.
std::string fullPlaceName(const SegmentAtlas& atlas, PlaceRef place);

// Up to `most` full names that contain `text`, in atlas order (provinces
// before their cities), for "did you mean".
std::vector<std::string> placesContaining(const SegmentAtlas& atlas, std::string_view text,
                                          std::size_t most = 5);

// What a search field shows for `text`: the places it names by the rule
// above if any; otherwise every place whose full name contains it; for an
// empty text, every province.
std::vector<PlaceRef> searchPlaces(const SegmentAtlas& atlas, std::string_view text);

// 移动, 联通, 电信, 广电 or the full names 中国移动, ...; nothing otherwise.
std::optional<Carrier> findCarrier(std::string_view name);

// What a segment table's carrier column means: the one carrier whose word
// (移动, 联通, 电信, 广电) the text holds, so that 中国移动, 移动 and a virtual
// operator named after a carrier (中国移动虚拟运营商, 移动虚拟) are that
// carrier; Unknown for any other text (none of the words, or several).
Carrier carrierByWord(std::string_view text);

// A province by its name in full or without its suffix (江苏省, 江苏,
// 广西壮族自治区, 广西); nothing otherwise.
std::optional<int> findProvince(const SegmentAtlas& atlas, std::string_view name);

// One of the province's cities by the rule above: in full, without its
// suffix, or with the province in front (南京市, 南京, 江苏省南京市, 江苏南京);
// a municipality's one city also by the province's own names (北京, 北京市).
// Nothing when the province has no such city.
std::optional<int> findCityOf(const SegmentAtlas& atlas, int province, std::string_view name);

// A city's name without its suffix (市, 地区, 盟, 林区, or 自治州 with the
// nationalities before it), for a city the built-in data does not have;
// the name itself when nothing would be left.
std::string cityShortName(std::string_view name);

// The carrier names a user may write, for messages.
std::vector<std::string> carrierNames();

}  // namespace tarvex
