#include "cli/CommandLineRun.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <optional>
#include <stdexcept>

#include "cli/ErrorLine.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/PlaceChoice.h"
#include "cli/ProgressBar.h"
#include "cli/Console.h"
#include "cli/KeptCounts.h"
#include "engine/base/EngineError.h"
#include "engine/filter/FilePieces.h"
#include "engine/filter/FilterRun.h"
#include "engine/filter/FormHint.h"
#include "engine/lists/LineList.h"
#include "engine/files/NumbersStream.h"
#include "engine/lists/SegmentSet.h"
#include "engine/filter/StreamRun.h"
#include "engine/atlas/SegmentAtlas.h"
#include "engine/atlas/SegmentData.h"
#include "engine/files/ListFile.h"
#include "engine/split/SplitRun.h"

namespace tarvex::cli {

namespace {

using namespace std::chrono_literals;

constexpr auto kProgressEvery = 250ms;

void sayError(const std::string& text) { console::write(stderr, "tarvex-cli: " + text + "\n"); }

// The line after a usage mistake.
constexpr const char* kHelpHint = "运行 tarvex-cli --help 查看用法。 / Try 'tarvex-cli --help'.";

// The segment data this program uses, chosen once before anything is
// written: the built-in atlas, or a copy of it with each --atlas applied in
// turn. The built-in one is unpacked only when something asks for it.
class SegmentDataInUse {
 public:
  explicit SegmentDataInUse(const std::vector<std::string>& paths) {
    if (!paths.empty()) own_ = withSegmentTables(SegmentAtlas::builtIn(), paths);
  }
  const SegmentAtlas& atlas() const { return own_ ? *own_ : SegmentAtlas::builtIn(); }

 private:
  std::optional<SegmentAtlas> own_;
};

// The hint's one line: the options it names, Chinese, then English.
std::string hintText(const NumberForm& hint) {
  std::string options;
  if (hint.column != 0) options = "--column " + std::to_string(hint.column);
  if (hint.national) options += std::string(options.empty() ? "" : " ") + "--national";
  return "没有保留任何号码，多数行加 " + options + " 可读出号码 / nothing was kept; most lines yield a number with " +
         options;
}

int filter(const Options& o, const std::optional<AtlasChoice>& chosen, const SegmentDataInUse& data) {
  ProgressBar progress(!o.quiet && console::isTerminal(stderr));
  // Ctrl+C is the one stop request of this process's one run.
  const CancelToken cancel(Interrupt::flag());

  // The numbers are read as they are filtered, never held whole, so a file
  // of any size runs in the same small memory.
  NumbersStream numbers;
  progress.status("正在打开 " + o.numbersPath + " / opening " + o.numbersPath);
  numbers.open(o.numbersPath, LineList::kMaxLines, cancel);
  SegmentSet segments(TextOrder::userDefault());
  if (o.hasSegmentFile) {
    progress.status("正在读取 " + o.segmentFilePath + " / loading " + o.segmentFilePath);
    segments.load(o.segmentFilePath, LineList::kMaxLines, cancel);
  }
  std::vector<std::string> lines;
  for (const std::string& line : o.segmentLines) lines.push_back(console::listText(line));
  segments.addLines(lines);
  // Seven-digit ASCII texts: no code page to convert them to.
  if (chosen) segments.addLines(data.atlas().segments(*chosen));
  // A Ctrl+C after the last chunk was read still came during the load.
  if (Interrupt::requested()) throw EngineError::cancelled();

  CountFiles files;
  if (o.hasCountsFile) {
    files.segments = &segments;
    files.countsPath = o.countsPath;
  }
  if (o.hasPlaceCountsFile) {
    files.atlas = &data.atlas();
    files.placeCountsPath = o.placeCountsPath;
  }
  KeptCounts counts(files);
  StreamSplit split;
  // Counted as they are written: the run never holds them all.
  if (o.hasCountsFile || o.hasPlaceCountsFile) split.keptWritten = [&](const KeptLines& kept) { counts.add(kept); };

  std::atomic<std::int32_t> processed{0};
  std::atomic<std::uint64_t> bytesRead{0};
  const FilterMode mode{o.exclude, o.unique, o.form};
  // A split's files wait in a work folder only the run can put back: from
  // here a second Ctrl+C asks it to, rather than quitting.
  if (o.hasSplit) Interrupt::deferQuit();
  progress.start(numbers.file().size());
  auto run = std::async(std::launch::async, [&] {
    if (!o.hasSplit) {
      const StreamTotals t = streamFilter(numbers, segments, o.outputPath, processed, cancel, split, mode,
                                          FileEnv::standard(), &bytesRead);
      return SplitTotals{t.lines, t.kept, 1, t.stopped};
    }
    // With no segment choice at all, every line is sorted.
    const bool chosenSegments = o.hasSegmentFile || !o.segmentLines.empty() || chosen.has_value();
    SplitOutput output;
    output.folder = o.outputPath;
    output.fields = o.splitFields;
    output.atlas = &data.atlas();
    output.abandon = CancelToken(Interrupt::quitFlag());
    return splitNumbers(numbers, chosenSegments ? &segments : nullptr, output, processed, cancel, split, mode,
                        FileEnv::standard(), &bytesRead);
  });
  while (run.wait_for(kProgressEvery) != std::future_status::ready) {
    progress.show(bytesRead.load(std::memory_order_relaxed), processed.load(std::memory_order_relaxed));
  }
  const bool interrupted = Interrupt::requested();
  SplitTotals totals;
  try {
    totals = run.get();
  } catch (const EngineError& e) {
    progress.finish(bytesRead.load(), processed.load());
    if (e.kind() == EngineError::Kind::Cancelled && Interrupt::quitRequested()) {
      sayError("再次按下 Ctrl+C：已撤销本次分拣，文件夹保持原样。 / interrupted twice; the split is undone, the folder is "
               "as it was");
      return kInterruptedStatus;
    }
    throw;
  } catch (...) {
    progress.finish(bytesRead.load(), processed.load());
    throw;
  }
  progress.finish(bytesRead.load(), totals.lines);
  // Nothing kept from lines of another form: the option that would read them.
  if (totals.kept == 0 && totals.lines > 0 && !interrupted) {
    if (const std::optional<NumberForm> hint = formHint(readTextStart(numbers), totals.lines, o.form)) {
      sayError(hintText(*hint));
    }
  }
  numbers.close();
  // A second Ctrl+C once the files are in place: nothing more is written.
  if (Interrupt::quitRequested()) {
    sayError("分拣已保存后再次按下 Ctrl+C：没有写统计文件。 / interrupted twice after the split was saved; no counts "
             "written");
    return kInterruptedStatus;
  }
  if (o.hasCountsFile || o.hasPlaceCountsFile) counts.save();

  if (interrupted) {
    const std::string examined = std::to_string(totals.lines);
    const std::string kept = std::to_string(totals.kept);
    sayError("已中断：检查了 " + examined + " 个号码，其中保留的 " + kept + " 个已保存。 / interrupted after " + examined +
             " numbers; the " + kept + " kept so far are saved");
    return kInterruptedStatus;
  }
  const std::string filesWritten = o.hasSplit ? " files=" + std::to_string(totals.files) : "";
  console::write(stdout, "numbers=" + std::to_string(totals.lines) + " segments=" +
                             std::to_string(segments.count()) + filesWritten + " kept=" + std::to_string(totals.kept) +
                             "\n");
  return 0;
}

// A file a split may write that is a file the run reads or writes besides:
// the same rule as for the output file, for every name the split can give
// a file with the segment data in use. "" when there is none.
std::string splitFilesMistake(const Options& o, const SegmentAtlas& atlas) {
  std::vector<std::pair<const char*, std::string>> others = {{"--numbers", o.numbersPath}};
  if (o.hasSegmentFile) others.emplace_back("--segments", o.segmentFilePath);
  for (const std::string& path : o.atlasPaths) others.emplace_back("--atlas", path);
  if (o.hasCountsFile) others.emplace_back("--counts", o.countsPath);
  if (o.hasPlaceCountsFile) others.emplace_back("--place-counts", o.placeCountsPath);
  if (o.hasExportAtlasFile) others.emplace_back("--export-atlas", o.exportAtlasPath);
  const char last = o.outputPath.empty() ? '/' : o.outputPath.back();
  const std::string folder = last == '/' || last == '\\' ? o.outputPath : o.outputPath + "/";
  for (const std::string& name : splitFileNames(atlas, o.splitFields)) {
    for (const auto& [option, path] : others) {
      if (sameFile(folder + name, path)) {
        return "--split-by 要写的 " + name + " 与 " + option + " 是同一个文件 / the split's " + name + " and " +
               option + " name the same file";
      }
    }
  }
  return {};
}

// The list, the segment data written out, or a run, with the segment data
// in use.
int act(ParsedCommandLine::Outcome outcome, const Options& o) {
  if (outcome != ParsedCommandLine::Outcome::ListPlaces) Interrupt::install();
  // A table that is refused ends the program before anything is written.
  const SegmentDataInUse data(o.atlasPaths);
  if (outcome == ParsedCommandLine::Outcome::ListPlaces) {
    console::write(stdout, placeListText(data.atlas()));
    return 0;
  }
  if (o.hasSplit) {
    const std::string mistake = splitFilesMistake(o, data.atlas());
    if (!mistake.empty()) {
      sayError(mistake);
      return 2;
    }
  }
  if (o.hasExportAtlasFile) {
    exportSegmentData(data.atlas(), o.exportAtlasPath);
    if (outcome == ParsedCommandLine::Outcome::ExportAtlas) return 0;
    if (Interrupt::requested()) {
      sayError("已中断：归属地数据已写入 " + o.exportAtlasPath + "，没有开始筛选。 / interrupted after the segment data "
               "was written to " + o.exportAtlasPath + "; no run");
      return kInterruptedStatus;
    }
  }
  // A misspelt place is a usage mistake like a misspelt option: found
  // before the numbers are read, and the message says what was meant
  // instead. The atlas is unpacked only for a run that names places or
  // carriers.
  const NamedChoice named =
      o.places.empty() && o.carriers.empty() ? NamedChoice{} : chooseByName(data.atlas(), o.places, o.carriers);
  if (!named.mistake.empty()) {
    sayError(named.mistake);
    return 2;
  }
  return filter(o, named.choice, data);
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args) {
  const ParsedCommandLine parsed = parseCommandLine(args);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
      console::write(stdout, helpText());
      return 0;
    case ParsedCommandLine::Outcome::Version:
      console::write(stdout, versionText());
      return 0;
    case ParsedCommandLine::Outcome::UsageMistake:
      console::write(stderr, "tarvex-cli: " + parsed.mistake + "\n" + kHelpHint + "\n");
      return 2;
    case ParsedCommandLine::Outcome::ListPlaces:
    case ParsedCommandLine::Outcome::ExportAtlas:
    case ParsedCommandLine::Outcome::Run:
      break;
  }
  try {
    return act(parsed.outcome, parsed.options);
  } catch (const EngineError& e) {
    if (e.kind() == EngineError::Kind::Cancelled) {
      sayError(parsed.options.hasExportAtlasFile
                   ? "读取时中断：除归属地数据外没有写任何文件。 / interrupted while loading; nothing written but the "
                     "segment data"
                   : "读取时中断：没有写任何文件。 / interrupted while loading; nothing written");
      return kInterruptedStatus;
    }
    sayError(errorLine(e));
  } catch (const std::exception& e) {
    sayError(errorLine(e));
  }
  return 1;
}

}  // namespace tarvex::cli
