#pragma once
// SegmentData: a user's own segment table (CSV or TXT) read onto an atlas,
// and an atlas written out as CSV.
//
// A table is delimited text (DelimitedText.h: comma, tab, semicolon or
// '|', quoted as in CSV) in UTF-8, with or without its byte-order mark, or
// else in GB18030 (a file that is not UTF-8 is read as GB18030). A header
// row is optional: with one, columns are found by name (号段, 号码段,
// segment, prefix; 省份, 省, province; 城市, 市, city; 运营商, 卡类型,
// carrier, isp; others are ignored; English names in any case); without
// one, the columns are segment, province, city, carrier. Blank lines and
// rows with every field blank are skipped; fields are trimmed.
//
// A row's segment is seven digits from 1300000 to 1999999. Its province and
// city are named as PlaceNames.h names places (江苏 is 江苏省, 南京 南京市, a
// municipality its own one city); a city the atlas does not have becomes a
// new city of its province; no province and no city is no place. Its carrier
// is the one whose word the text holds (carrierByWord), any other text none.
// A row replaces the atlas's data for its segment; a later row for the same
// segment wins; segments no row names keep the atlas's data.
//
// A row that is malformed (not a mobile segment, an unknown province, a
// city without a province, a province without a city, a quote never
// closed) or a file that is neither UTF-8 nor GB18030 refuses the whole
// table with SegmentDataError, which names the file, the line and the
// reason in Chinese and in English.
//
// Pure functions but for the file reads and the save; any thread.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/base/FileEnv.h"

namespace tarvex {

class SegmentDataError : public std::runtime_error {
 public:
  // `line` 0 for the file as a whole.
  SegmentDataError(std::string path, std::int64_t line, std::string reasonChinese, std::string reasonEnglish);

  const std::string& path() const { return path_; }
  std::int64_t line() const { return line_; }
  // 归属地数据 x.csv 第 12 行：号段“13800”不是 7 位手机号段
  std::string chineseText() const;
  // segment data x.csv line 12: "13800" is not a 7-digit mobile segment
  // (also what()).
  std::string englishText() const;

 private:
  std::string path_;
  std::int64_t line_;
  std::string reasonChinese_;
  std::string reasonEnglish_;
};

// A table read against the atlas it is to change.
struct SegmentTable {
  AtlasPatch patch;
  std::int32_t segments = 0;  // how many different segments it names
};

// Reads a table's bytes; `path` names it in errors.
SegmentTable readSegmentTable(const SegmentAtlas& base, std::string_view bytes, const std::string& path);

// `base` with the tables at `paths` applied in turn (a later one wins), each
// named in sources() by its path as given. Throws SegmentDataError, and
// EngineError for a file that cannot be read.
SegmentAtlas withSegmentTables(const SegmentAtlas& base, const std::vector<std::string>& paths);

// The atlas as a spreadsheet opens it: UTF-8 with a byte-order mark, the
// header 号段,省份,城市,运营商, one row per segment with a place or a
// carrier, ascending, an unknown field empty, each line ending CR LF.
std::string segmentDataCsv(const SegmentAtlas& atlas);

// Writes segmentDataCsv() to `path` as a report is saved (ListFile.h:
// whole or not at all; without the byte-order mark into a pipe or a device).
void exportSegmentData(const SegmentAtlas& atlas, const std::string& path, FileEnv& env = FileEnv::standard());

}  // namespace tarvex
