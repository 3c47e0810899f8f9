// tarvex-editor-fill [ROUNDS]
//
// How long the segment editor takes to receive the place chooser's biggest
// choice (the whole country with every carrier, about half a million
// segments), replacing its text and adding to its two default lines, and
// the longest time the window's event loop went without running meanwhile
// (a 10 ms timer on the window's thread measures the gaps). ROUNDS (default
// 3) rounds of both, each in a fresh window. Runs on whatever Qt platform
// is chosen (offscreen needs no display).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include "engine/atlas/SegmentAtlas.h"
#include "ui/SegmentEditorFill.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::get();
  tarvex::AtlasChoice country;
  country.cities.resize(atlas.cities().size());
  std::iota(country.cities.begin(), country.cities.end(), 0);
  country.unknownPlace = true;

  for (int round = 0; round < rounds; ++round) {
    for (const auto how : {tarvex::ui::EditorFill::Replace, tarvex::ui::EditorFill::Add}) {
      TForm1 form;
      form.show();
      app.processEvents();
      QElapsedTimer clock;
      qint64 lastTick = 0;
      qint64 longestGap = 0;
      QTimer ticker;
      ticker.setInterval(10);
      QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
      });
      ticker.start();
      clock.start();
      const std::vector<std::string> segments = atlas.segments(country);
      const qint64 chosen = clock.elapsed();
      const int written = tarvex::ui::fillSegmentEditor(form.Memo1, segments, how);
      const qint64 filled = clock.elapsed();
      longestGap = std::max(longestGap, filled - lastTick);
      std::printf("%-7s segments=%zu written=%d choice_ms=%lld fill_ms=%lld total_ms=%lld longest_gap_ms=%lld\n",
                  how == tarvex::ui::EditorFill::Replace ? "replace" : "add", segments.size(), written,
                  static_cast<long long>(chosen), static_cast<long long>(filled - chosen),
                  static_cast<long long>(filled), static_cast<long long>(longestGap));
    }
  }
  return 0;
}
