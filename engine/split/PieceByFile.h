#pragma once
// PieceByFile: the kept lines of one piece sorted by the file of the split
// they go to (SplitGroups.h), each file's lines in their input order: one
// stretch of bytes per file that has any, in the kept lines' layout (each
// line followed by CR LF).
//
// fill() is a stable counting sort in two passes: each line's end is found
// once (the kept lines' CRs, 64 bytes at a time) and its group read from
// its first seven digits (from the first seven of the number it was
// compared by, where the kept lines carry one); then each line is copied
// once to its stretch. Lines all of one length (the usual list) skip the
// search for ends: each is checked to end where the first one's length
// says, and copied with one wide move where it is short.
// Stretches lie in one buffer with a gap after each, so that a line may be
// copied with a few wide moves that reach past its end.
//
// Keeps its buffers from one piece to the next. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/lists/KeptLines.h"
#include "engine/split/SplitGroups.h"

namespace tarvex {

class PieceByFile {
 public:
  struct Stretch {
    std::uint32_t group = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  void fill(const KeptLines& kept, const SplitGroups& groups);

  // In group order.
  const std::vector<Stretch>& stretches() const { return stretches_; }
  std::string_view bytesOf(const Stretch& stretch) const {
    return {bytes_.data() + stretch.begin, stretch.end - stretch.begin};
  }

 private:
  struct Line {
    std::uint32_t group;
    std::uint32_t bytes;  // with its CR LF
  };

  template <class Index>
  Line* sortOut(const char* p, std::size_t n, const SplitGroups& groups, const Index* table);
  // Lines all of one length: each line's group, no search for ends;
  // false (nothing kept of it) when they are not.
  template <class Index>
  bool sortOutSameLength(const char* p, std::size_t n, std::size_t count, const SplitGroups& groups,
                         const Index* table);
  template <class Index>
  Line* sortOutByNumbers(const KeptLines& kept, const SplitGroups& groups, const Index* table);

  std::vector<Line> lines_;
  std::vector<std::size_t> at_;  // per group: its bytes, then where its next line goes
  std::vector<Stretch> stretches_;
  std::vector<char> bytes_;
  std::size_t sameLength_ = 0;  // every line's bytes when they are all one length, else 0
};

}  // namespace tarvex
