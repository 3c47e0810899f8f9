#pragma once
// FilePieces: the pieces of a numbers file read as it is filtered
// (NumbersStream), for the ordered run. Each worker reads its piece into a
// buffer of its own with a positional read: the byte before the piece (to
// tell where its first line starts), the piece, and a short tail for its
// last line, read on in doubling steps for a longer one. A piece with no
// line end before its last byte has no line of its own and reads no tail.
// Memory: a buffer per worker of a piece and its last line.
// Threads: readers of one stream may run at once (ListFileReader::readAt).

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/files/NumbersStream.h"
#include "engine/filter/OrderedRun.h"

namespace tarvex {

class FilePieces : public PieceSource {
 public:
  // bytesDone (when given) grows by the bytes of each piece's own range
  // read: the run's progress through the file.
  explicit FilePieces(const NumbersStream& numbers, std::atomic<std::uint64_t>* bytesDone = nullptr)
      : numbers_(numbers), bytesDone_(bytesDone) {}
  std::unique_ptr<PieceReader> reader(std::size_t pieceBytes) const override;

 private:
  const NumbersStream& numbers_;
  std::atomic<std::uint64_t>* bytesDone_;
};

// The start of the stream's text (past a byte-order mark): 64 KiB, or more
// until its first line is whole, or all of a shorter text. For what a run
// needs to know of its text before it begins (NumberForm.h).
std::string readTextStart(const NumbersStream& numbers);

}  // namespace tarvex
