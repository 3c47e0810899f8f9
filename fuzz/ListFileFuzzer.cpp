// Fuzzes the list-file reader: the engine's in-place normalize + split, and
// now and then a whole load through a real file, against referenceLines
// (and referenceListFile for the byte-order marks).

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/EngineError.h"
#include "engine/lists/LineList.h"
#include "engine/text/LineSplitter.h"
#include "fuzz/FuzzSupport.h"

using namespace tarvex;
using namespace tarvex::fuzz;

namespace {

// The engine may use kSpare bytes past the text; a copy with exactly that
// spare lets AddressSanitizer catch anything further.
LineIndex splitCopy(std::string_view text, std::int64_t maxLines, std::unique_ptr<char[]>& buffer,
                    std::size_t& size, unsigned threads) {
  buffer = std::make_unique<char[]>(text.size() + LineSplitter::kSpare);
  if (!text.empty()) std::memcpy(buffer.get(), text.data(), text.size());
  size = LineSplitter::normalize(buffer.get(), text.size());
  FUZZ_CHECK(size <= text.size() + 1);
  return LineSplitter::split(buffer.get(), size, maxLines, "fuzz", threads);
}

bool splitRefused(std::string_view text, std::int64_t maxLines, unsigned threads) {
  std::unique_ptr<char[]> buffer;
  std::size_t size = 0;
  try {
    splitCopy(text, maxLines, buffer, size, threads);
  } catch (const EngineError& e) {
    FUZZ_CHECK(std::string(e.what()).find("Too many lines") == 0);
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = referenceLines(text);
  const auto expectedCount = static_cast<std::int64_t>(expected.size());

  // Chosen by content, so a saved input replays the same way: the line
  // ends counted on one to three threads, and a real load about one input
  // in eight.
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  const unsigned threads = 1 + (h >> 3) % 3;

  std::unique_ptr<char[]> buffer;
  std::size_t normalized = 0;
  const LineIndex index = splitCopy(text, LineList::kMaxLines, buffer, normalized, threads);
  FUZZ_CHECK(index.count() == expectedCount);
  for (std::int64_t i = 0; i < expectedCount; ++i) {
    FUZZ_CHECK(index.line(buffer.get(), i) == expected[static_cast<std::size_t>(i)]);
  }

  // The line limit: exactly the count passes, one less is refused.
  FUZZ_CHECK(!splitRefused(text, expectedCount, threads));
  if (expectedCount > 0) FUZZ_CHECK(splitRefused(text, expectedCount - 1, threads));

  if ((h & 7) == 0) {
    // A whole file also has its byte-order mark rules.
    const std::optional<std::vector<std::string>> fileLines = referenceListFile(text);
    const std::string path = tempDir() + "/numbers.txt";
    const std::string heldPath = tempDir() + "/held.txt";
    writeFile(heldPath, "kept\n");
    writeFile(path, text);
    LineList list;
    list.load(heldPath);
    try {
      list.load(path);
    } catch (const EngineError& e) {
      FUZZ_CHECK(!fileLines && e.cause() == EngineError::Cause::Utf16Text);
      FUZZ_CHECK(list.count() == 1 && list.entry(0) == "kept");  // refused before it was let go
      return 0;
    }
    FUZZ_CHECK(fileLines.has_value());
    FUZZ_CHECK(list.count() == static_cast<std::int64_t>(fileLines->size()));
    for (std::int32_t i = 0; i < list.count(); ++i) {
      FUZZ_CHECK(list.entry(i) == (*fileLines)[static_cast<std::size_t>(i)]);
    }
  }
  return 0;
}
