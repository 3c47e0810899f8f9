#pragma once
// The segment atlas as make-atlas-table.py writes it at build time (the
// generated AtlasTable.cpp in the build folder), libphonenumber's data with
// the rows of corrections.tsv applied. Only SegmentAtlas.cpp
// reads it; everything else asks SegmentAtlas. Constant data; any thread.

#include <cstddef>

namespace tarvex::atlas_table {

struct ProvinceRow {
  int code;               // administrative division code: 11 北京市, 32 江苏省, ...
  const char* name;       // UTF-8
  const char* shortName;
};

struct CityRow {
  int province;           // index into kProvinces
  const char* name;
  const char* shortName;
};

// `length` segments in a row with one carrier (0 unknown, then 中国移动,
// 中国联通, 中国电信, 中国广电).
struct CarrierRun {
  int length;
  int carrier;
};

extern const char kDataName[];
extern const char kDataVersion[];
// How many rows of corrections.tsv the table carries.
extern const int kCorrectionCount;
extern const ProvinceRow kProvinces[];
extern const int kProvinceCount;
// Grouped by province in kProvinces' order, each group largest first.
extern const CityRow kCities[];
extern const int kCityCount;
// From the first segment on: runs of (length, city index + 1, or 0 for no
// place), each number a little-endian base-128 varint.
extern const unsigned char kPlaceRuns[];
extern const std::size_t kPlaceRunsSize;
extern const CarrierRun kCarrierRuns[];
extern const int kCarrierRunCount;

}  // namespace tarvex::atlas_table
