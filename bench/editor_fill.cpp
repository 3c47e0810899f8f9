// tarvex-editor-fill [ROUNDS]
//
// How long the segment editor takes to receive the place chooser's biggest
// choice (the whole country with every carrier, about half a million
// segments), replacing its text and adding to its two default lines, and
// how long undoing that fill takes (the editor's own undo, as Ctrl+Z and
// the context menu's 撤销 call it, until the earlier text is back and the
// filled document freed); for each, the longest time the window's event
// loop went without running (a 10 ms timer on the window's thread measures
// the gaps). With glibc it also prints the heap's live megabytes before
// the fill, after it and after the undo (all threads' allocations in one
// arena): the filled document must be freed.
// ROUNDS (default 3) rounds of both, each in a fresh window. Runs on
// whatever Qt platform is chosen (offscreen needs no display).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include "engine/atlas/SegmentAtlas.h"
#include "ui/SegmentEditorFill.h"
#include "ui/Unit1.h"

namespace {

// Live heap: the arena's chunks in use and the big blocks mapped apart.
long heapMb() {
#ifdef __GLIBC__
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>((info.uordblks + info.hblkhd) >> 20);
#else
  return -1;
#endif
}

// The longest pause of the event loop between start() and the last stop().
class GapMeter {
 public:
  GapMeter() {
    ticker_.setInterval(10);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    ticker_.start();
  }
  qint64 elapsed() const { return clock_.elapsed(); }
  qint64 stop() {
    tick();
    ticker_.stop();
    return longest_;
  }

 private:
  void tick() {
    longest_ = std::max(longest_, clock_.elapsed() - last_);
    last_ = clock_.elapsed();
  }
  QTimer ticker_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
#ifdef __GLIBC__
  // One arena: the document built on another thread is counted too.
  mallopt(M_ARENA_MAX, 1);
#endif
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
  tarvex::AtlasChoice country;
  country.cities.resize(atlas.cities().size());
  std::iota(country.cities.begin(), country.cities.end(), 0);
  country.unknownPlace = true;

  for (int round = 0; round < rounds; ++round) {
    for (const auto how : {tarvex::ui::EditorFill::Replace, tarvex::ui::EditorFill::Add}) {
      TForm1 form;
      form.show();
      app.processEvents();
      const QString before = form.Memo1->toPlainText();
      const long heapBefore = heapMb();
      GapMeter gaps;

      gaps.start();
      std::vector<std::string> segments = atlas.segments(country);
      const std::size_t chosenSegments = segments.size();
      const qint64 chosen = gaps.elapsed();
      const int written = tarvex::ui::fillSegmentEditor(form.Memo1, segments, how);
      const qint64 filled = gaps.elapsed();
      const qint64 fillGap = gaps.stop();
      std::vector<std::string>().swap(segments);  // the heap then holds what the editor keeps
      const long heapFilled = heapMb();

      // Undone as Ctrl+Z undoes it; done once the earlier text is back and
      // the filled document gone.
      QPointer<QTextDocument> filledDocument = form.Memo1->document();
      gaps.start();
      form.Memo1->undo();
      while (filledDocument && gaps.elapsed() < 60000) app.processEvents(QEventLoop::AllEvents, 10);
      const qint64 undone = gaps.elapsed();
      const qint64 undoGap = gaps.stop();
      const long heapUndone = heapMb();
      const bool restored = form.Memo1->toPlainText() == before;

      std::printf(
          "%-7s segments=%zu written=%d choice_ms=%lld fill_ms=%lld longest_gap_ms=%lld undo_ms=%lld "
          "undo_gap_ms=%lld restored=%s heap_mb=%ld/%ld/%ld\n",
          how == tarvex::ui::EditorFill::Replace ? "replace" : "add", chosenSegments, written,
          static_cast<long long>(chosen), static_cast<long long>(filled - chosen), static_cast<long long>(fillGap),
          static_cast<long long>(undone), static_cast<long long>(undoGap), restored ? "yes" : "NO", heapBefore,
          heapFilled, heapUndone);
    }
  }
  return 0;
}
