/*
 * Turns delimited text into changes to an atlas, and an atlas back into CSV. readSegmentTable
 * settles the encoding, then the column layout, then checks each row and appends it to an
 * AtlasPatch, while PlaceResolver turns place names into city indices and adds unseen cities to
 * the same patch. Nothing is applied while rows are read, so a bad row throws and leaves the
 * caller's atlas as it was. withSegmentTables applies one finished patch before it reads the next
 * table, because city indices count from the atlas the table was read against.
 */
#include "engine/atlas/SegmentData.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/atlas/PlaceNames.h"
#include "engine/files/ListFile.h"
#include "engine/text/DelimitedText.h"
#include "engine/text/Gb18030.h"

namespace tarvex {

// The base class is built before the members, so its text still sees the whole path and reason
// that the later initializers move from.
SegmentDataError::SegmentDataError(std::string path, std::int64_t line, std::string reasonChinese,
                                   std::string reasonEnglish)
    : std::runtime_error("segment data " + path + (line > 0 ? " line " + std::to_string(line) : std::string()) +
                         ": " + reasonEnglish),
      path_(std::move(path)),
      line_(line),
      reasonChinese_(std::move(reasonChinese)),
      reasonEnglish_(std::move(reasonEnglish)) {}

std::string SegmentDataError::chineseText() const {
  return "归属地数据 " + path_ + (line_ > 0 ? " 第 " + std::to_string(line_) + " 行" : std::string()) + "：" +
         reasonChinese_;
}

std::string SegmentDataError::englishText() const { return what(); }

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// The order is also the column order of a table without a header; kColumns is the count, used as
// an array size.
enum Column { kSegment, kProvince, kCity, kCarrier, kColumns };

struct ColumnName {
  std::string_view name;
  Column column;
};
// Compared after trimming; the ASCII ones in any case.
constexpr std::array<ColumnName, 14> kColumnNames = {{
    {"号段", kSegment},    {"号码段", kSegment}, {"segment", kSegment},  {"prefix", kSegment},
    {"省份", kProvince},   {"省", kProvince},     {"province", kProvince},
    {"城市", kCity},       {"市", kCity},         {"city", kCity},
    {"运营商", kCarrier},  {"卡类型", kCarrier},  {"carrier", kCarrier},  {"isp", kCarrier},
}};

// Takes off one blank per pass and starts again, so ASCII blanks and ideographic spaces may be
// mixed in any order at either end.
std::string_view trimmed(std::string_view text) {
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      text.remove_prefix(1);
    } else if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    } else if (text.substr(0, kIdeographicSpace.size()) == kIdeographicSpace) {
      text.remove_prefix(kIdeographicSpace.size());
    } else if (text.size() >= kIdeographicSpace.size() &&
               text.substr(text.size() - kIdeographicSpace.size()) == kIdeographicSpace) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      return text;
    }
  }
}

// Changes only the bytes A to Z, so the multi-byte UTF-8 characters of Chinese names pass through
// untouched.
std::string asciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<Column> columnNamed(std::string_view field) {
  field = trimmed(field);
  // readSegmentTable strips the mark only from the raw bytes, so text decoded from GB18030 can
  // still carry one in front of its first name.
  if (field.substr(0, kUtf8Mark.size()) == kUtf8Mark) field.remove_prefix(kUtf8Mark.size());
  const std::string lower = asciiLower(field);
  for (const ColumnName& known : kColumnNames) {
    if (lower == known.name) return known.column;
  }
  return std::nullopt;
}

// The segment's value, when the text is one.
std::optional<std::int32_t> segmentValue(std::string_view text) {
  // The exact length is checked first, which also keeps the sum below within 32 bits: "13800"
  // stops here, "1380013" goes on.
  if (text.size() != SegmentAtlas::kSegmentLength) return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < SegmentAtlas::kFirstSegment || value > SegmentAtlas::kLastSegment) return std::nullopt;
  return value;
}

// The line of the byte at `offset`, from 1, by the reader's line ends.
std::int64_t lineAt(std::string_view bytes, std::size_t offset) {
  std::int64_t line = 1;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) ++line;
  }
  return line;
}

std::string quoted(std::string_view text) { return "“" + std::string(text) + "”"; }
std::string quotedEnglish(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Resolves the places of a table's rows against the atlas it changes, new
// cities included; each province and city text is looked up once.
class PlaceResolver {
 public:
  PlaceResolver(const SegmentAtlas& base, AtlasPatch& patch, const std::string& path)
      : base_(base), patch_(patch), path_(path) {}

  // The city index for the patch (-1 for no place).
  std::int32_t city(std::string_view province, std::string_view city, std::int64_t line) {
    // The separator keeps pairs apart that would otherwise join to the same key, such as "ab" with
    // "c" and "a" with "bc".
    std::string key;
    key.reserve(province.size() + city.size() + 1);
    key.append(province).append(1, '\x1f').append(city);
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
    // A place that cannot be resolved throws here, so only good indices are remembered.
    const std::int32_t index = resolve(province, city, line);
    known_.emplace(std::move(key), index);
    return index;
  }

 private:
  std::int32_t resolve(std::string_view provinceText, std::string_view cityText, std::int64_t line) {
    if (provinceText.empty()) {
      if (cityText.empty()) return -1;
      throw SegmentDataError(path_, line, "城市" + quoted(cityText) + "没有省份",
                             "city " + quotedEnglish(cityText) + " has no province");
    }
    const std::optional<int> province = findProvince(base_, provinceText);
    if (!province) {
      throw SegmentDataError(path_, line, "未知的省份" + quoted(provinceText),
                             "unknown province " + quotedEnglish(provinceText));
    }
    const AtlasProvince& owner = base_.provinces()[static_cast<std::size_t>(*province)];
    if (cityText.empty()) {
      // A municipality needs no city: it is its own one.
      if (const std::optional<int> itself = findCityOf(base_, *province, owner.name)) return *itself;
      throw SegmentDataError(path_, line, quoted(provinceText) + "没有写城市",
                             "no city given for " + quotedEnglish(provinceText));
    }
    if (const std::optional<int> city = findCityOf(base_, *province, cityText)) return *city;
    // A city the atlas does not have: a new one of its province, written
    // without the province in front.
    std::string_view name = cityText;
    // The full name is tried before the short one: for 江苏省 a city written 江苏省新城 becomes 新城, where
    // cutting 江苏 first would leave 省新城. The size test keeps a name equal to the province's from
    // becoming empty.
    for (const std::string_view front : {std::string_view(owner.name), std::string_view(owner.shortName)}) {
      if (name.size() > front.size() && name.substr(0, front.size()) == front) {
        name.remove_prefix(front.size());
        break;
      }
    }
    // The same new city may come in several spellings, with and without its province, each with
    // its own key in known_. This search gives them all one entry in the patch.
    for (std::size_t i = 0; i < patch_.cities.size(); ++i) {
      if (patch_.cities[i].province == *province && patch_.cities[i].name == name) {
        return static_cast<std::int32_t>(base_.cities().size() + i);
      }
    }
    // New cities are numbered on from the atlas's own: with 300 cities in the base, the first new
    // one is 300 and the second 301. The entries must therefore keep their order in the patch.
    patch_.cities.push_back({*province, std::string(name), cityShortName(name)});
    return static_cast<std::int32_t>(base_.cities().size() + patch_.cities.size() - 1);
  }

  const SegmentAtlas& base_;
  AtlasPatch& patch_;
  // A reference, like the two above: the path, the atlas and the patch must outlive the resolver.
  const std::string& path_;
  std::unordered_map<std::string, std::int32_t> known_;
};

}  // namespace

SegmentTable readSegmentTable(const SegmentAtlas& base, std::string_view bytes, const std::string& path) {
  if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    throw SegmentDataError(path, 0, "是 UTF-16（Unicode）文本，请另存为 UTF-8 或 GB18030（ANSI）",
                           "UTF-16 (Unicode) text; save it as UTF-8 or GB18030 (ANSI)");
  }
  std::string_view text = bytes;
  if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
  // Lives as long as the function, since the reader's text is a view of it when the file is
  // GB18030.
  std::string decoded;
  if (!isUtf8(text)) {
    // Not UTF-8: GB18030, byte-order mark and all.
    std::size_t bad = 0;
    // Decodes from the first byte of the file rather than from `text`, so that `bad` is an offset
    // lineAt can count up to in the same bytes.
    std::optional<std::string> utf8 = utf8FromGb18030(bytes, &bad);
    if (!utf8) {
      throw SegmentDataError(path, lineAt(bytes, bad), "不是 UTF-8 或 GB18030 文本",
                             "neither UTF-8 nor GB18030 text");
    }
    decoded = std::move(*utf8);
    text = decoded;
  }

  SegmentTable table;
  PlaceResolver places(base, table.patch, path);
  // One flag for each possible segment, 700000 in all, so that a repeated segment is counted once
  // in table.segments.
  std::vector<bool> named(static_cast<std::size_t>(SegmentAtlas::kLastSegment - SegmentAtlas::kFirstSegment + 1));
  std::array<int, kColumns> columns = {0, 1, 2, 3};
  bool first = true;
  DelimitedReader reader(text, guessDelimiter(text));
  while (reader.next()) {
    const std::vector<std::string_view>& fields = reader.fields();
    const std::int64_t line = reader.line();
    if (reader.unclosedQuote()) {
      throw SegmentDataError(path, line, "引号没有结束", "a quoted field is not closed");
    }
    // Comes before the header test, so blank rows at the top do not use up the one chance to find
    // a header.
    if (std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return trimmed(f).empty(); })) continue;
    // Only the first row that is not blank can be a header. One known column name makes it one;
    // with none, as in "1380013,江苏,南京", the row goes on as data under the default columns.
    if (std::exchange(first, false)) {
      std::array<int, kColumns> found{-1, -1, -1, -1};
      bool header = false;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (const std::optional<Column> column = columnNamed(fields[i])) {
          header = true;
          // When two columns have names for the same thing, the leftmost is used.
          if (found[*column] < 0) found[*column] = static_cast<int>(i);
        }
      }
      if (header) {
        if (found[kSegment] < 0) {
          throw SegmentDataError(path, line, "表头中没有号段列（号段、号码段、segment 或 prefix）",
                                 "the header has no segment column (号段, 号码段, segment or prefix)");
        }
        columns = found;
        continue;
      }
    }
    // A column the header lacks (-1) and a row too short to reach it both read as empty, so a row
    // with nothing but a segment is valid: it has no place.
    const auto field = [&](Column column) {
      const int at = columns[column];
      return at >= 0 && static_cast<std::size_t>(at) < fields.size() ? trimmed(fields[static_cast<std::size_t>(at)])
                                                                      : std::string_view();
    };
    const std::string_view segmentText = field(kSegment);
    const std::optional<std::int32_t> segment = segmentValue(segmentText);
    if (!segment) {
      if (segmentText.empty()) throw SegmentDataError(path, line, "没有号段", "no segment");
      throw SegmentDataError(path, line, "号段" + quoted(segmentText) + "不是 7 位手机号段",
                             quotedEnglish(segmentText) + " is not a 7-digit mobile segment");
    }
    AtlasPatch::Row row;
    row.segment = *segment;
    row.city = places.city(field(kProvince), field(kCity), line);
    row.carrier = carrierByWord(field(kCarrier));
    // Repeated segments stay as separate rows in file order, which is what lets the later one win.
    table.patch.rows.push_back(row);
    const auto index = static_cast<std::size_t>(*segment - SegmentAtlas::kFirstSegment);
    if (!named[index]) {
      named[index] = true;
      ++table.segments;
    }
  }
  return table;
}

SegmentAtlas withSegmentTables(const SegmentAtlas& base, const std::vector<std::string>& paths) {
  SegmentAtlas atlas = base;
  for (const std::string& path : paths) {
    const PaddedText bytes = readWholeFile(path, 0);
    // Read against the atlas as changed so far, so a city added by an earlier table is found
    // instead of being added again.
    SegmentTable table = readSegmentTable(atlas, bytes.view(), path);
    atlas = atlas.patched(table.patch, AtlasSource{path, table.segments});
  }
  return atlas;
}

namespace {

// Quotes a field only when it holds a comma, a quote or a line end, and doubles the quotes inside:
// a"b becomes "a""b".
void appendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string segmentDataCsv(const SegmentAtlas& atlas) {
  std::string out(kUtf8Mark);
  out += "号段,省份,城市,运营商\r\n";
  // Most segments are known: about 40 bytes each.
  out.reserve(static_cast<std::size_t>(SegmentAtlas::kLastSegment - SegmentAtlas::kFirstSegment + 1) * 40);
  for (std::int32_t s = SegmentAtlas::kFirstSegment; s <= SegmentAtlas::kLastSegment; ++s) {
    const SegmentPlace place = atlas.at(s);
    if (place.city < 0 && place.carrier == Carrier::Unknown) continue;
    out += std::to_string(s);
    out += ',';
    if (place.city >= 0) {
      const AtlasCity& city = atlas.cities()[static_cast<std::size_t>(place.city)];
      appendCsvField(out, atlas.provinces()[static_cast<std::size_t>(city.province)].name);
      out += ',';
      appendCsvField(out, city.name);
    } else {
      // Stands for the comma between province and city, so a row without a place still has four
      // fields: "1380013,,," and then the carrier.
      out += ',';
    }
    out += ',';
    if (place.carrier != Carrier::Unknown) out += carrierName(place.carrier);
    out += "\r\n";
  }
  return out;
}

void exportSegmentData(const SegmentAtlas& atlas, const std::string& path, FileEnv& env) {
  // A report like the place counts: the mark for a file people open, none
  // for a pipe such as standard output, which programs read.
  const std::string csv = segmentDataCsv(atlas);
  // The CSV begins with the mark in every case, even with no rows, so the cut is always in range.
  writeReportFile(path, std::string_view(csv).substr(kUtf8Mark.size()), env);
}

}  // namespace tarvex
