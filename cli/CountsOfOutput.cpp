#include "cli/CountsOfOutput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/KeptLines.h"
#include "engine/ListFile.h"
#include "engine/ListFileReader.h"
#include "engine/SegmentCounts.h"
#include "engine/atlas/PlaceCounts.h"

namespace tarvex::cli {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{8} << 20;

// Calls f(piece) with the output's entries, about kPieceBytes of whole
// entries at a time, in file order. An entry longer than that is held whole.
template <class F>
void forEachPiece(const std::string& outputPath, F&& f) {
  ListFileReader file;
  file.open(outputPath);
  KeptLines piece;
  std::string text;      // bytes read and not yet handed over
  std::size_t done = 0;  // of text, handed over
  for (std::uint64_t offset = 0;;) {
    text.erase(0, done);
    done = 0;
    const std::size_t held = text.size();
    text.resize(held + kPieceBytes);
    const std::size_t got = file.readAt(offset, text.data() + held, kPieceBytes);
    text.resize(held + got);
    offset += got;
    const bool atEnd = got == 0;
    piece.clear();
    // Entries hold no CR, so every CR starts an entry's CR LF.
    for (std::size_t cr; (cr = text.find('\r', done)) != std::string::npos && cr + 1 < text.size();) {
      piece.append(std::string_view(text).substr(done, cr - done));
      done = cr + 2;
    }
    // A file another program cut short may end inside an entry.
    if (atEnd && done < text.size()) {
      const std::size_t end = text.find('\r', done);
      piece.append(std::string_view(text).substr(done, (end == std::string::npos ? text.size() : end) - done));
      done = text.size();
    }
    if (piece.count() > 0) f(piece);
    if (atEnd) return;
  }
}

}  // namespace

bool outputCanBeReadBack(const std::string& outputPath) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::path(std::u8string(outputPath.begin(), outputPath.end())), error);
  return status.type() == std::filesystem::file_type::not_found ||
         status.type() == std::filesystem::file_type::regular;
}

void saveCountsOfOutput(const std::string& outputPath, const CountFiles& files) {
  std::vector<std::int64_t> bySegment(files.segments ? static_cast<std::size_t>(files.segments->count()) : 0);
  // Keyed (city, carrier) with no place after every city: the atlas's
  // order with 未知 last, which the file keeps among equal counts.
  std::map<std::pair<int, int>, PlaceCount> byPlace;
  forEachPiece(outputPath, [&](const KeptLines& piece) {
    if (files.segments) {
      const std::vector<std::int32_t> counts = countKeptBySegment(*files.segments, piece);
      for (std::size_t i = 0; i < counts.size(); ++i) bySegment[i] += counts[i];
    }
    if (files.atlas) {
      for (const PlaceCount& count : countKeptByPlace(*files.atlas, piece)) {
        const int city = count.place.city >= 0 ? count.place.city : static_cast<int>(files.atlas->cities().size());
        auto [place, added] = byPlace.try_emplace({city, static_cast<int>(count.place.carrier)}, count);
        if (!added) place->second.count += count.count;
      }
    }
  });

  if (files.segments) {
    // A count never exceeds the lines a run may have (LineList::kMaxLines).
    std::vector<std::int32_t> counts;
    for (const std::int64_t n : bySegment) counts.push_back(static_cast<std::int32_t>(n));
    const std::string text = segmentCountsText(*files.segments, counts);
    writeWholeFile(files.countsPath, text.data(), text.size());
  }
  if (files.atlas) {
    std::vector<PlaceCount> counts;
    for (const auto& [key, count] : byPlace) counts.push_back(count);
    std::stable_sort(counts.begin(), counts.end(),
                     [](const PlaceCount& a, const PlaceCount& b) { return a.count > b.count; });
    const std::string text = placeCountsText(*files.atlas, counts);
    writeWholeFile(files.placeCountsPath, text.data(), text.size());
  }
}

}  // namespace tarvex::cli
