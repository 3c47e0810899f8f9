/*
 * Cuts a loaded text into ranges of pieceBytes, where a line belongs to the piece it starts in and
 * the readers point into the list's own text.
 */
#include "engine/filter/ListPieces.h"

#include <algorithm>

namespace tarvex {

namespace {

class ListReader final : public PieceReader {
 public:
  ListReader(const LineList& list, std::size_t pieceBytes) : list_(list), pieceBytes_(pieceBytes) {}

  bool read(std::int64_t index, ScanText& text) override {
    const std::size_t size = list_.textSize();
    const std::size_t begin = static_cast<std::size_t>(index) * pieceBytes_;
    if (begin >= size) return false;
    bool textEnds = false;
    text.text = list_.text();
    // Looking from the byte before `begin` keeps a line starting exactly there: with 100-byte
    // pieces, piece 1 looks from byte 99. Piece 0 has no such byte.
    text.pos = index == 0 ? 0 : std::min(size, lineStartAfter(text.text, begin - 1, size, textEnds));
    text.end = std::min(size, begin + pieceBytes_);
    text.limit = size;
    text.limitEndsText = true;
    return true;
  }

  void readMore(ScanText&) override {}  // the whole text is there

 private:
  const LineList& list_;
  const std::size_t pieceBytes_;
};

}  // namespace

std::unique_ptr<PieceReader> ListPieces::reader(std::size_t pieceBytes) const {
  return std::make_unique<ListReader>(list_, pieceBytes);
}

}  // namespace tarvex
