// Fuzzes the segment set: inserts, lookups, the prefix length and the fast
// lookup, each against a brute-force linear scan that uses the same order;
// and a load from a file against inserting the same lines one by one.
// Runs under the classic locale and, where installed, zh_CN.UTF-8.

#include <algorithm>
#include <cstdint>
#include <locale>
#include <string>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/filter/FilterRun.h"
#include "engine/filter/SegmentLookup.h"
#include "engine/lists/SegmentSet.h"
#include "fuzz/FuzzSupport.h"

using namespace tarvex;
using namespace tarvex::fuzz;

namespace {

const TextOrder& orderFor(unsigned char selector) {
  static const TextOrder classic(std::locale::classic());
  static const TextOrder chinese = [] {
    try {
      return TextOrder(std::locale("zh_CN.UTF-8"));
    } catch (const std::runtime_error&) {
      return TextOrder(std::locale::classic());
    }
  }();
  return (selector & 1) != 0 ? chinese : classic;
}

// Mostly digits, since segments are; then letters of both cases, blanks,
// control bytes, bytes of a GBK / UTF-8 character; rarely any byte at all.
std::string readText(InputReader& in) {
  static constexpr char kOther[] = {'a', 'A', 'b', 'B', 'z', 'Z', ' ', '\t', '-', '+',
                                    '\x01', '\x7f', '\xd6', '\xd0', '\xe4', '\xb8', '\x80', '\xff'};
  const std::size_t length = in.byte() % 13;
  std::string s;
  for (std::size_t i = 0; i < length && !in.empty(); ++i) {
    const unsigned char b = in.byte();
    if (b < 176) {
      s += static_cast<char>('0' + b % 10);
    } else if (b < 248) {
      s += kOther[(b - 176) % sizeof kOther];
    } else {
      s += static_cast<char>(in.byte());
    }
  }
  return s;
}

// The plain model: entries in insertion order, found by scanning.
struct Model {
  const TextOrder& order;
  std::vector<std::string> entries;

  const std::string* find(std::string_view s) const {
    for (const std::string& e : entries) {
      if (order.compare(e, s) == 0) return &e;
    }
    return nullptr;
  }
  const std::string* smallest() const {
    const std::string* best = nullptr;
    for (const std::string& e : entries) {
      if (best == nullptr || order.less(e, *best)) best = &e;
    }
    return best;
  }
};

void checkSameContent(const SegmentSet& set, const Model& model) {
  FUZZ_CHECK(static_cast<std::size_t>(set.count()) == model.entries.size());
  for (std::int32_t i = 0; i + 1 < set.count(); ++i) {
    FUZZ_CHECK(set.order().less(set.entry(i), set.entry(i + 1)));
  }
  for (const std::string& e : model.entries) {
    // Each model entry is in the set by its exact bytes.
    FUZZ_CHECK(std::find(set.entries().begin(), set.entries().end(), e) != set.entries().end());
  }
}

void checkLookups(const SegmentSet& set, const Model& model, const std::vector<std::string>& probes) {
  if (set.count() == 0) {
    bool refused = false;
    try {
      set.prefixLength();
    } catch (const EngineError& e) {
      refused = std::string(e.what()) == "List index out of bounds (0)";
    }
    FUZZ_CHECK(refused);
    return;
  }
  const std::size_t prefixLength = set.prefixLength();
  FUZZ_CHECK(prefixLength == model.smallest()->size());
  FUZZ_CHECK(set.order().compare(set.entry(0), *model.smallest()) == 0);

  SegmentLookup lookup(set, prefixLength);
  // Twice: the second pass meets the remembered answers.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& probe : probes) {
      const std::string_view cut = std::string_view(probe).substr(0, prefixLength);
      const bool inModel = model.find(cut) != nullptr;
      FUZZ_CHECK(set.contains(cut) == inModel);
      FUZZ_CHECK(lookup.contains(cut) == inModel);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputReader in(data, size);
  const TextOrder& order = orderFor(in.byte());
  SegmentSet set(order);
  Model model{order, {}};
  std::vector<std::string> inserted;
  std::vector<std::string> probes;

  while (!in.empty()) {
    const unsigned char op = in.byte();
    std::string s = readText(in);
    switch (op % 4) {
      case 0:
      case 1: {  // insert
        const bool fresh = model.find(s) == nullptr;
        FUZZ_CHECK(set.insert(s) == fresh);
        if (fresh) model.entries.push_back(s);
        inserted.push_back(s);
        break;
      }
      case 2: {  // look up
        const std::int32_t i = set.indexOf(s);
        const std::string* found = model.find(s);
        FUZZ_CHECK((i >= 0) == (found != nullptr));
        if (i >= 0) FUZZ_CHECK(set.entry(i) == *found);
        break;
      }
      case 3:  // a number to cut and look up later
        probes.push_back(s);
        break;
    }
  }
  checkSameContent(set, model);
  for (const std::string& e : model.entries) probes.push_back(e);
  checkLookups(set, model, probes);

  // A load of the same lines from a file gives the same set, when the lines
  // can stand in a file unchanged.
  std::string file;
  bool fileable = true;
  for (const std::string& s : inserted) {
    if (s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) fileable = false;
    file += s;
    file += '\n';
  }
  // A byte-order mark at the start of a file is no part of its first line.
  if (fileable && referenceListFile(file) == referenceLines(file)) {
    const std::string path = tempDir() + "/segments.txt";
    writeFile(path, file);
    SegmentSet loaded(order);
    loaded.insert("stale");
    loaded.load(path);
    FUZZ_CHECK(loaded.entries() == set.entries());
  }
  return 0;
}
