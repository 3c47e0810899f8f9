/*
 * Checks a numbers file's first bytes for a byte-order mark and counts its lines without holding
 * the text. Opening settles where the text begins and how many lines are allowed, and the count
 * relies on both. The count reads 4 MiB pieces in order, carrying one byte from each into the
 * next, and changes no member, so it can be repeated.
 */
#include "engine/files/NumbersStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/base/EngineError.h"
#include "engine/base/HugeBuffer.h"
#include "engine/text/LineEnds.h"
#include "engine/text/LineSplitter.h"

namespace tarvex {

void NumbersStream::open(const std::string& path, std::int64_t maxLines, CancelToken cancel, FileEnv& env) {
  file_.open(path, cancel, env);
  try {
    char head[LineSplitter::kUtf8MarkSize];
    const std::size_t got = file_.readAt(0, head, sizeof head);
    switch (LineSplitter::byteOrderMark(head, got)) {
      case LineSplitter::ByteOrderMark::Utf16:
        throw EngineError::cannotOpen(path).because(EngineError::Cause::Utf16Text);
      case LineSplitter::ByteOrderMark::Utf8: textBegin_ = LineSplitter::kUtf8MarkSize; break;
      case LineSplitter::ByteOrderMark::None: textBegin_ = 0; break;
    }
  } catch (...) {
    // The file is already held here, so a refused mark or a failed read must let go of it first.
    file_.close();
    throw;
  }
  maxLines_ = std::min(maxLines, LineList::kMaxLines);
}

std::int64_t NumbersStream::countLines(CancelToken cancel, ReadProgress* progress) const {
  // The buffer keeps the byte before each piece just in front of it, so a
  // CR LF across two pieces counts once, as in one text.
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  constexpr std::size_t kFront = 16;
  constexpr std::size_t kBlock = 4080;  // countLineEnds' most
  HugeBuffer buffer;
  try {
    buffer.reserve(kFront + kPiece + 16);
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory();
  }
  if (progress != nullptr) {
    progress->begin(file_.size());
    progress->lines.store(0, std::memory_order_relaxed);
  }
  char* const piece = buffer.data() + kFront;
  piece[-1] = '\0';  // no byte before the text: nothing for an LF to follow
  std::int64_t lines = 0;
  char last = '\n';  // the text's last byte; an empty text has no line
  for (std::uint64_t offset = textBegin_;;) {
    if (cancel.requested()) throw EngineError::cancelled();
    std::size_t got = file_.readAt(offset, piece, kPiece);
    bool ends = got < kPiece;
    // The piece is cut at the NUL, so nothing after it is counted. A NUL at the very start leaves
    // got at 0 and keeps last from the piece before.
    if (const void* nul = std::memchr(piece, '\0', got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(nul) - piece);
      ends = true;
    }
    for (std::size_t p = 0; p < got; p += kBlock) {
      lines += static_cast<std::int64_t>(
          countLineEnds(buffer.data(), kFront + p, kFront + std::min(got, p + kBlock)));
    }
    if (got > 0) {
      last = piece[got - 1];
      // When this piece ends in CR and the next starts with LF, the LF finds the CR here and adds
      // no second line end.
      piece[-1] = last;
    }
    offset += got;
    if (progress != nullptr) {
      progress->bytesDone.store(offset, std::memory_order_relaxed);
      progress->lines.store(lines, std::memory_order_relaxed);
    }
    if (lines > maxLines_) throw EngineError::tooManyLines(path(), maxLines_);
    if (ends) break;
  }
  if (endsInOpenLine(last)) ++lines;
  // The open last line may be the one too many: with a limit of 2, three lines without a final end
  // leave the loop at 2 and reach 3 here.
  if (lines > maxLines_) throw EngineError::tooManyLines(path(), maxLines_);
  if (progress != nullptr) progress->lines.store(lines, std::memory_order_relaxed);
  return lines;
}

}  // namespace tarvex
