// Fuzzes a user's segment table: any bytes either read as a table or are
// refused with SegmentDataError naming a line of the file, never anything
// else; what is read names segments in range and places of the atlas or of
// the table; the atlas it makes counts every segment once. GB18030 read as
// such always gives well-formed UTF-8.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

#include "engine/atlas/SegmentData.h"
#include "engine/text/Gb18030.h"
#include "fuzz/FuzzSupport.h"

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto utf8 = utf8FromGb18030(bytes)) FUZZ_CHECK(isUtf8(*utf8));

  SegmentTable table;
  try {
    table = readSegmentTable(atlas, bytes, "f.csv");
  } catch (const SegmentDataError& e) {
    const auto lines = static_cast<std::int64_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                                 std::count(bytes.begin(), bytes.end(), '\r'));
    FUZZ_CHECK(e.line() >= 0 && e.line() <= lines + 1);
    FUZZ_CHECK(e.chineseText().rfind("归属地数据 f.csv", 0) == 0);
    return 0;
  }
  const auto cities = static_cast<std::int32_t>(atlas.cities().size() + table.patch.cities.size());
  for (const AtlasPatch::Row& row : table.patch.rows) {
    FUZZ_CHECK(row.segment >= SegmentAtlas::kFirstSegment && row.segment <= SegmentAtlas::kLastSegment);
    FUZZ_CHECK(row.city >= -1 && row.city < cities);
  }
  FUZZ_CHECK(table.segments <= static_cast<std::int32_t>(table.patch.rows.size()));
  const SegmentAtlas patched = atlas.patched(table.patch, AtlasSource{"f.csv", table.segments});
  std::int32_t counted = std::accumulate(patched.unknownPlaceSegments().begin(), patched.unknownPlaceSegments().end(), 0);
  for (const AtlasProvince& province : patched.provinces()) counted += province.total();
  FUZZ_CHECK(counted == SegmentAtlas::kLastSegment - SegmentAtlas::kFirstSegment + 1);
  return 0;
}
