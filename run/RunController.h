#pragma once
// RunController: the window's run control, below the window. It owns the
// three lists (NumberList, SegmentList, ResultList), the thread that reloads
// them for a start, the run's worker (WorkerThread, a sendmsgthread),
// StopRequested, ProcessedCount and OutputPath, and never touches a widget:
// it is told paths as UTF-8 and the editor's lines as bytes, and reports
// through its signals.
//
// A start: start() reloads the lists on a thread of its own
// (ListReload.h). Once the loads have ended it emits countsKnown and starts
// the worker, whose body is filterRun(): the filter run and the save; the
// worker's end emits finished or failed. A stop during the loads, or a load
// that fails, ends the start with runNotStarted instead. The handling of the
// loads' end closes with loadsEnded, after the signals above that it emits.
// One start at a time: from start() to the run's end busy() holds, and the
// lists belong to the loading thread, then to the worker.
//
// Progress of the loads: loadProgress() follows the file being read (the
// numbers file's load or count, then the segment file's load) and, in a
// count, the lines found; numbersKnown tells the numbers of the start as
// soon as they are loaded or counted, ahead of countsKnown.
//
// Big-file mode: a numbers file too big to load (tooBigToLoad: it could
// never be held, or its load and run would need more memory than the
// process may take now) is held open in StreamedNumbers instead
// (ListReload.h); the loads count its lines, telling countingLines first,
// and the run streams it (streamFilter) straight into the output file,
// without ResultList. Its count stands for NumberList's in countsKnown, also
// when a later start reuses the held file.
//
// Memory: between runs only NumberList (or the held file) and SegmentList
// stay, for a later start to reuse; ResultList gives its memory back as a
// run ends, finished or not, and the threads of the loads and the runs take
// no heap of their own (platform::shareOneHeap), so nothing a run held
// narrows the room of the next start.
//
// The split run (the window's 分别保存): startSplit() starts the worker at
// once, without the loads of a start; its body, splitRun(), builds
// SegmentList as a start would (the segment file, else the last one that
// loaded, and the editor's lines) when only the segments' numbers are
// wanted, opens the numbers file as a stream and sorts its lines into one
// file per place or carrier in a folder (SplitRun.h), every line when no
// segments are wanted. It is a run as the filter run is: busy() and
// running() hold, ProcessedCount counts its lines, splitProgress() follows
// the bytes read of the file, stop() stops it (the files then hold exactly
// the numbers among the first ProcessedCount lines); it ends with
// splitFinished, or failed (the folder's files as they were). A stop while
// the segments load or the file opens writes nothing: splitFinished with
// no files, stopped.
//
// Stopping: stop() asks the loads or the run in progress to give up. Each
// load sequence and each run reads a flag of its own, cleared just before
// its thread starts, so a stop never reaches a later one. Destroying the
// controller ends loads or a run still going (asks them to stop, then waits
// once) and then releases the lists in the order they were created; it
// emits nothing.
//
// Threads: created, used and destroyed on one thread with an event loop
// (the window's). The signals are emitted there, from that loop, never from
// inside a call to the controller; a slot must not destroy the controller
// (deleteLater is fine). filterRun() runs on the worker.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "engine/base/FileEnv.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/files/NumbersStream.h"
#include "engine/base/ReadProgress.h"
#include "engine/lists/SegmentSet.h"
#include "engine/filter/NumberForm.h"
#include "engine/filter/StreamRun.h"
#include "engine/split/SplitRun.h"
#include "run/ListReload.h"

class sendmsgthread;

namespace tarvex {

class HandOverThread;

// What a split run writes and from what.
struct SplitRequest {
  std::string numbersPath;  // 8-bit paths, as a start's
  std::string folder;
  SplitFields fields;
  // The place and carrier of each number; held for as long as the run.
  std::shared_ptr<const SegmentAtlas> atlas;
  // Only the numbers of the segments a start would run with; else every
  // line is sorted and the two below are unused.
  bool onlySegments = false;
  std::string segmentPath;
  std::vector<std::string> editorLines;
  // How each line's number is read (NumberForm.h): the file each line goes
  // to is its compared number's.
  NumberForm form;
};

class RunController : public QObject {
  Q_OBJECT

 public:
  // Creates NumberList, SegmentList, ResultList, StreamedNumbers and
  // SegmentFileList, in that order, empty.
  explicit RunController(QObject* parent = nullptr);
  ~RunController() override;

  // The lists of a run. Read them on the controller's thread, and only
  // while !busy(): otherwise a loading thread or the worker owns them.
  std::unique_ptr<LineList> NumberList;
  std::unique_ptr<SegmentSet> SegmentList;
  std::unique_ptr<KeptLines> ResultList;
  // The numbers file of big-file mode, open while the numbers are streamed
  // from it (NumberList is empty then); the same ownership as the lists.
  std::unique_ptr<NumbersStream> StreamedNumbers;
  // The segments of the last segment file that loaded, which a start with
  // no segment file builds SegmentList from (ListReload.h); the same
  // ownership as the lists.
  std::unique_ptr<SegmentSet> SegmentFileList;

  // The file environment of the loads and the save from the next start on
  // (FileEnv::standard() when null); tests hold a load or fail a save there.
  void setFileEnv(std::shared_ptr<FileEnv> env) { fileEnv_ = env ? std::move(env) : standardEnv(); }
  // Whether a numbers file is too big to load, from the next start on
  // (when null: engine's tooBigToLoad, counting NumberList's memory as room
  // since a load lets go of it first); tests choose big-file mode there.
  // Called on the loading thread.
  void setTooBigToLoad(std::function<bool(const std::string&)> tooBig);

  // Starts the loads of a start sequence and returns true (the run that
  // follows finds each line's number as `form` says, NumberForm.h); returns false,
  // doing nothing, while busy. Throws std::runtime_error, before anything is
  // loaded, for an editor line over the limit (EditorLines.h) or when the
  // system refuses a thread.
  bool start(ListSources sources, std::string outputPath, NumberForm form = {});
  // Starts a split run and returns true; returns false, doing nothing,
  // while busy. Throws as start() does (an editor line over the limit only
  // when the segments are wanted).
  bool startSplit(SplitRequest request);
  // Asks the loads or the run in progress to give up; a stop with neither
  // in progress is spent by the next run's start.
  void stop();

  // The loads of a start are in progress; a run's worker is (a split run's
  // too: splitting()); either.
  bool loading() const { return loadThread_ != nullptr; }
  bool running() const { return WorkerThread != nullptr; }
  bool splitting() const { return running() && splitRequest_.has_value(); }
  bool busy() const { return loading() || running(); }
  // The lines the run in progress (or the last one) has examined; any thread.
  std::int32_t processedCount() const { return ProcessedCount.load(std::memory_order_relaxed); }
  bool stopRequested() const { return StopRequested.load(std::memory_order_relaxed); }
  // How far the loads in progress have read their file; any thread.
  const ReadProgress& loadProgress() const { return loadProgress_; }
  // After a filter run that ended at its text's end keeping nothing: the
  // number form under which most of the lines it examined first would have
  // been numbers (FormHint.h), else nothing. Read as the lists are.
  const std::optional<NumberForm>& formHint() const { return formHint_; }
  // How far the split run in progress (or the last one) has read the
  // numbers file: its size once open, the bytes read; any thread.
  const ReadProgress& splitProgress() const { return splitProgress_; }

  // The filter run: filters NumberList by SegmentList into ResultList and
  // saves it to OutputPath; in big-file mode streams StreamedNumbers into
  // OutputPath instead. ResultList is empty again when it returns, its
  // memory given back. The worker's body; EngineError where it fails.
  void filterRun();
  // The split run's body, on the worker; EngineError where it fails.
  void splitRun();

 signals:
  // The loads hold a numbers file too big to load and now count its lines:
  // its size in bytes. loadProgress() follows the count.
  void countingLines(std::uint64_t fileBytes);
  // The numbers file of the start in progress is loaded or counted: its
  // lines. The segments may still be loading; a start that ends without a
  // run may follow.
  void numbersKnown(std::int32_t numbers);
  // The loads succeeded; the run starts right after (a stop made in a slot
  // reaches it).
  void countsKnown(std::int32_t numbers, std::int32_t segments);
  // The start ended without a run: stopped during the loads (error null) or
  // a load failed.
  void runNotStarted(std::exception_ptr error);
  // A run in big-file mode reached the end of its file at another line
  // than the count had (another program changed the file meanwhile): the
  // lines it found, which a later start reusing the file shows too. Just
  // before finished.
  void numbersRecounted(std::int32_t numbers);
  // A run ended, also after a stop, with its output saved.
  void finished(std::int32_t kept);
  // A split run ended, also after a stop, with its files saved as a group.
  void splitFinished(tarvex::SplitTotals totals);
  // A run failed: its worker could not start, or it ended with an error.
  void failed(std::exception_ptr error);
  // The handling of the loads' end is over: a run is in progress, or none
  // will be. The last signal of it.
  void loadsEnded();

 private:
  void loadsFinished();
  void startWorker(std::function<void()> body);
  void runFinished();
  // Closing: asks loads or a run still going to stop and waits for them.
  void endThreads();

  // The run's count of examined lines: written by the run, read by the
  // progress tick.
  std::atomic<std::int32_t> ProcessedCount{0};
  // The run's stop flag: set by stop(), read by the run before each line,
  // cleared just before a worker starts.
  std::atomic<bool> StopRequested{false};
  // The loads' stop flag: set by stop() during the loads, cleared just
  // before a loading thread starts.
  std::atomic<bool> loadStopRequested_{false};
  // How far the loads have read: written by the loading thread, read by
  // the progress tick; begun anew for each file.
  ReadProgress loadProgress_;
  // StreamedNumbers' lines, as counted or as its last full run found them;
  // owned as the lists are.
  std::int32_t streamedLines_ = 0;
  // What the last streamed run did; empty after an in-memory run. Written
  // by the worker, read once its end has been handed over.
  std::optional<StreamTotals> streamTotals_;
  // The numbers the last in-memory run kept (ResultList's count before it
  // was given back); owned as streamTotals_ is.
  std::int32_t keptCount_ = 0;
  // formHint(): written by the worker, read once its end has been handed
  // over.
  std::optional<NumberForm> formHint_;
  // The split run in progress (or the last one), set by startSplit() and
  // cleared by start(); what it did, written by the worker and read once
  // its end has been handed over; how far it has read.
  std::optional<SplitRequest> splitRequest_;
  std::optional<SplitTotals> splitTotals_;
  ReadProgress splitProgress_;
  // The output file of the run in progress; set by start(), read by the
  // worker when it saves.
  std::string OutputPath;
  // How the run in progress finds each line's number (start's `form`);
  // set by start(), read by the worker.
  NumberForm form_;
  // The worker of the run in progress; nullptr otherwise.
  sendmsgthread* WorkerThread = nullptr;
  // The thread reloading the lists for a start; nullptr otherwise.
  HandOverThread* loadThread_ = nullptr;
  // Never null: the standard environment stands in for none.
  static std::shared_ptr<FileEnv> standardEnv() {
    return std::shared_ptr<FileEnv>(std::shared_ptr<FileEnv>(), &FileEnv::standard());
  }
  std::shared_ptr<FileEnv> fileEnv_ = standardEnv();
  // The environment of the start in progress: its loads' and its save's.
  std::shared_ptr<FileEnv> startEnv_ = standardEnv();
  std::function<bool(const std::string&)> tooBigToLoad_;
};

}  // namespace tarvex
