#pragma once
// ListPieces: the pieces of a list loaded in memory (NumberList), for the
// ordered run. Piece i is the bytes [i, i + 1) x pieceBytes of the list's
// normalized text; its lines are those starting there. Nothing is copied:
// the scans read the list's own text, whose padding is the text's end.
// The list must not change while a run reads it; any thread.

#include "engine/filter/OrderedRun.h"
#include "engine/lists/LineList.h"

namespace tarvex {

class ListPieces : public PieceSource {
 public:
  explicit ListPieces(const LineList& list) : list_(list) {}
  std::unique_ptr<PieceReader> reader(std::size_t pieceBytes) const override;

 private:
  const LineList& list_;
};

}  // namespace tarvex
