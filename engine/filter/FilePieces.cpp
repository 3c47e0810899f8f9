#include "engine/filter/FilePieces.h"

#include <algorithm>
#include <cstring>

#include "engine/base/HugeBuffer.h"

namespace tarvex {

namespace {

// How far a piece first reads past its end for its last line.
constexpr std::size_t kFirstTail = std::size_t{4} << 10;

class FileReader final : public PieceReader {
 public:
  FileReader(const NumbersStream& numbers, std::size_t pieceBytes, std::atomic<std::uint64_t>* bytesDone)
      : numbers_(numbers), pieceBytes_(pieceBytes), bytesDone_(bytesDone) {}

  // Buffer index i is file offset base_ + i; the piece's own range is
  // [back, back + pieceBytes) there.
  bool read(std::int64_t index, ScanText& text) override {
    const std::uint64_t begin = numbers_.textBegin() + static_cast<std::uint64_t>(index) * pieceBytes_;
    const std::size_t back = index == 0 ? 0 : 1;
    base_ = begin - back;
    got_ = 0;
    atEnd_ = false;
    const std::size_t ownEnd = back + pieceBytes_;
    fill(ownEnd + kFirstTail);
    if (bytesDone_ != nullptr && got_ > back) {
      bytesDone_->fetch_add(std::min(got_, ownEnd) - back, std::memory_order_relaxed);
    }
    if (got_ <= back) return false;  // the file ends before the piece
    std::size_t pos = 0;
    if (back != 0) {
      // Its first line starts after the first line end from the byte
      // before it on; none before its last byte: no line of its own.
      bool textEnds = false;
      const std::size_t searchEnd = std::min(got_, ownEnd - 1);
      pos = lineStartAfter(buffer_.data(), 0, searchEnd, textEnds);
      if (textEnds) return false;
      if (pos == kNoLineStart) pos = ownEnd;
    }
    text.text = buffer_.data();
    text.pos = pos;
    text.end = ownEnd;
    text.limit = got_;
    text.limitEndsText = atEnd_;
    return true;
  }

  void readMore(ScanText& text) override {
    fill(2 * got_);
    text.text = buffer_.data();
    text.limit = got_;
    text.limitEndsText = atEnd_;
  }

 private:
  // Reads on to `want` bytes from base_ (fewer where the file ends) and
  // zeroes the scan's padding after them.
  void fill(std::size_t want) {
    const std::size_t needed = want + kScanPadding;
    if (needed > buffer_.capacity()) buffer_.reserve(needed);
    while (got_ < want) {
      const std::size_t n = numbers_.file().readAt(base_ + got_, buffer_.data() + got_, want - got_);
      got_ += n;
      if (n == 0) break;
    }
    atEnd_ = got_ < want;
    std::memset(buffer_.data() + got_, 0, kScanPadding);
  }

  const NumbersStream& numbers_;
  const std::size_t pieceBytes_;
  std::atomic<std::uint64_t>* const bytesDone_;
  HugeBuffer buffer_;
  std::uint64_t base_ = 0;
  std::size_t got_ = 0;
  bool atEnd_ = false;
};

}  // namespace

std::string readTextStart(const NumbersStream& numbers) {
  std::string start;
  std::size_t want = std::size_t{64} << 10;
  for (;;) {
    const std::size_t from = start.size();
    start.resize(want);
    std::size_t got = from;
    while (got < want) {
      const std::size_t n = numbers.file().readAt(numbers.textBegin() + got, start.data() + got, want - got);
      if (n == 0) break;
      got += n;
    }
    start.resize(got);
    if (got < want || start.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return start;
    want *= 2;
  }
}

std::unique_ptr<PieceReader> FilePieces::reader(std::size_t pieceBytes) const {
  return std::make_unique<FileReader>(numbers_, pieceBytes, bytesDone_);
}

}  // namespace tarvex
