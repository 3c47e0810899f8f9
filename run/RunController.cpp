#include "run/RunController.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/base/CancelToken.h"
#include "engine/filter/FilePieces.h"
#include "engine/filter/FilterRun.h"
#include "engine/filter/FormHint.h"
#include "engine/files/ListFile.h"
#include "engine/platform/MemoryCeiling.h"
#include "run/EditorLines.h"
#include "run/HandOverThread.h"
#include "run/sendmsgthread.h"

namespace tarvex {

namespace {

std::runtime_error threadRefused() {
  return std::runtime_error("Thread creation error: the system refused a new thread");
}

// QThread::start() gives no error; a thread the system refused has neither
// started nor ended.
bool refused(const QThread& thread) { return !thread.isRunning() && !thread.isFinished(); }

}  // namespace

RunController::RunController(QObject* parent) : QObject(parent) {
  // The loads' and the runs' threads take no heap of their own (main does
  // this first for the window's own threads; here it covers any owner).
  platform::shareOneHeap();
  NumberList = std::make_unique<LineList>();
  SegmentList = std::make_unique<SegmentSet>();
  ResultList = std::make_unique<KeptLines>();
  StreamedNumbers = std::make_unique<NumbersStream>();
  SegmentFileList = std::make_unique<SegmentSet>();
  setTooBigToLoad(nullptr);
}

RunController::~RunController() {
  endThreads();
  NumberList.reset();
  SegmentList.reset();
  ResultList.reset();
  StreamedNumbers.reset();
  SegmentFileList.reset();
}

void RunController::setTooBigToLoad(std::function<bool(const std::string&)> tooBig) {
  // NumberList is let go before a load reads, so its memory is room for it.
  tooBigToLoad_ = tooBig ? std::move(tooBig) : [this](const std::string& path) {
    return tarvex::tooBigToLoad(path, NumberList->textSize());
  };
}

bool RunController::start(ListSources sources, std::string outputPath, NumberForm form) {
  if (busy()) return false;
  checkEditorLineLengths(sources.editorLines);
  OutputPath = std::move(outputPath);
  form_ = form;
  startEnv_ = fileEnv_;
  splitRequest_.reset();

  // The loads run off this thread so that its event loop goes on; the start
  // goes on in loadsFinished.
  loadStopRequested_.store(false, std::memory_order_relaxed);
  loadProgress_.begin(0);
  loadProgress_.lines.store(0, std::memory_order_relaxed);
  // What the loads tell goes from the loading thread through this thread's
  // event loop, ahead of the loads' end.
  LoadReports reports;
  reports.progress = &loadProgress_;
  reports.countBegins = [this](std::uint64_t fileBytes) {
    QMetaObject::invokeMethod(this, [this, fileBytes] { emit countingLines(fileBytes); }, Qt::QueuedConnection);
  };
  reports.numbersKnown = [this](std::int32_t lines) {
    QMetaObject::invokeMethod(this, [this, lines] { emit numbersKnown(lines); }, Qt::QueuedConnection);
  };
  auto* loader = new HandOverThread(
      [sources = std::move(sources), numbers = NumberList.get(),
       segments = HeldSegments{*SegmentFileList, *SegmentList},
       held = HeldNumbers{*StreamedNumbers, streamedLines_, tooBigToLoad_}, reports = std::move(reports),
       cancel = CancelToken(loadStopRequested_), env = startEnv_] {
        reloadLists(sources, *numbers, held, segments, cancel, *env, reports);
      },
      this);
  connect(loader, &QThread::finished, this, &RunController::loadsFinished);
  loadThread_ = loader;
  loader->start();
  if (refused(*loader)) {
    delete std::exchange(loadThread_, nullptr);
    throw threadRefused();
  }
  return true;
}

void RunController::loadsFinished() {
  HandOverThread* loader = std::exchange(loadThread_, nullptr);
  const std::exception_ptr failure = loader->failure();
  loader->deleteLater();

  // A stop during the loads ends the start quietly, even when the last load
  // had just completed: nothing is run or written. A load that failed for
  // another reason is told all the same.
  if (failure || loadStopRequested_.load(std::memory_order_relaxed)) {
    emit runNotStarted(isCancellation(failure) ? nullptr : failure);
    emit loadsEnded();
    return;
  }

  // The run starts with no stop request (one made before it, with no run
  // going or during the loads, is spent) and nothing examined; cleared
  // before countsKnown so that a stop made there reaches the run.
  StopRequested.store(false, std::memory_order_relaxed);
  ProcessedCount.store(0, std::memory_order_relaxed);
  emit countsKnown(StreamedNumbers->isOpen() ? streamedLines_ : NumberList->count(), SegmentList->count());
  startWorker([this] { filterRun(); });
  emit loadsEnded();
}

bool RunController::startSplit(SplitRequest request) {
  if (busy()) return false;
  if (request.onlySegments) checkEditorLineLengths(request.editorLines);
  startEnv_ = fileEnv_;
  splitRequest_ = std::move(request);
  StopRequested.store(false, std::memory_order_relaxed);
  ProcessedCount.store(0, std::memory_order_relaxed);
  splitProgress_.begin(0);
  startWorker([this] { splitRun(); });
  return true;
}

void RunController::startWorker(std::function<void()> body) {
  WorkerThread = new sendmsgthread(std::move(body), this);
  connect(WorkerThread, &QThread::finished, this, &RunController::runFinished);
  WorkerThread->start();
  if (refused(*WorkerThread)) {
    // No run owns the lists after all.
    delete std::exchange(WorkerThread, nullptr);
    emit failed(std::make_exception_ptr(threadRefused()));
  }
}

void RunController::filterRun() {
  streamTotals_.reset();
  keptCount_ = 0;
  formHint_.reset();
  // Once the run has ended the kept numbers are in the output file (or the
  // run failed): ResultList gives their memory back, so that it narrows no
  // later start's room.
  struct GiveBack {
    KeptLines& list;
    ~GiveBack() { list = KeptLines(); }
  } giveBack{*ResultList};
  if (StreamedNumbers->isOpen()) {
    // The kept numbers go straight to the output.
    FilterMode mode;
    mode.form = form_;
    streamTotals_ = streamFilter(*StreamedNumbers, *SegmentList, OutputPath, ProcessedCount,
                                 CancelToken(StopRequested), {}, mode, *startEnv_);
    if (streamTotals_->kept == 0 && !streamTotals_->stopped) {
      formHint_ = tarvex::formHint(readTextStart(*StreamedNumbers), streamTotals_->lines, form_);
    }
    return;
  }
  // A kept number is at most its line with CR LF for its end, so room for
  // the text and a byte a line is all the run can need. Reserved at once,
  // the buffer never grows by doubling, which takes the old and the new
  // buffer at once: four times the file's address space when all is kept.
  // Without that room the run grows it as it goes.
  try {
    ResultList->reserve(NumberList->textSize() + static_cast<std::size_t>(NumberList->count()));
  } catch (const std::bad_alloc&) {
  }
  runFilter(*NumberList, *SegmentList, *ResultList, OutputPath, ProcessedCount, CancelToken(StopRequested), {},
            *startEnv_, form_);
  keptCount_ = ResultList->count();
  const std::int32_t examined = ProcessedCount.load(std::memory_order_relaxed);
  if (keptCount_ == 0 && examined == NumberList->count()) {
    // The sample ends in a NUL, so that a last line without a line end
    // counts as a line of it.
    const std::size_t sampleBytes = std::min<std::size_t>(NumberList->textSize(), std::size_t{1} << 20);
    std::string sample(NumberList->text(), sampleBytes);
    if (sampleBytes == NumberList->textSize()) sample.push_back('\0');
    formHint_ = tarvex::formHint(sample, examined, form_);
  }
}

void RunController::splitRun() {
  splitTotals_.reset();
  const SplitRequest& request = *splitRequest_;
  const CancelToken stop(StopRequested);
  const SegmentSet* segments = nullptr;
  if (request.onlySegments) {
    // The segments a start would build; no numbers path, so the numbers
    // a start loaded stay for the next one.
    ListSources sources;
    sources.segmentPath = request.segmentPath;
    sources.editorLines = request.editorLines;
    reloadLists(sources, *NumberList, HeldSegments{*SegmentFileList, *SegmentList}, stop, *startEnv_);
    segments = SegmentList.get();
  }
  NumbersStream numbers;
  numbers.open(request.numbersPath, LineList::kMaxLines, stop, *startEnv_);
  splitProgress_.begin(numbers.file().size());
  SplitOutput output;
  output.folder = request.folder;
  output.fields = request.fields;
  output.atlas = request.atlas.get();
  FilterMode mode;
  mode.form = request.form;
  splitTotals_ = splitNumbers(numbers, segments, output, ProcessedCount, stop, {}, mode, *startEnv_,
                              &splitProgress_.bytesDone);
}

void RunController::runFinished() {
  sendmsgthread* worker = std::exchange(WorkerThread, nullptr);
  const std::exception_ptr failure = worker->failure();
  worker->deleteLater();
  if (splitRequest_) {
    if (failure && !isCancellation(failure)) {
      emit failed(failure);
      return;
    }
    // Stopped before the split began: nothing written.
    SplitTotals totals = splitTotals_.value_or(SplitTotals{});
    if (failure) totals.stopped = true;
    emit splitFinished(totals);
    return;
  }
  if (failure) {
    emit failed(failure);
    return;
  }
  if (!streamTotals_) {
    emit finished(keptCount_);
    return;
  }
  // Counts stay within LineList::kMaxLines, which the run enforces too.
  const StreamTotals totals = *streamTotals_;
  if (!totals.stopped && totals.lines != streamedLines_) {
    streamedLines_ = static_cast<std::int32_t>(totals.lines);
    emit numbersRecounted(streamedLines_);
  }
  emit finished(static_cast<std::int32_t>(totals.kept));
}

void RunController::stop() {
  StopRequested.store(true, std::memory_order_relaxed);
  if (loadThread_ != nullptr) loadStopRequested_.store(true, std::memory_order_relaxed);
}

void RunController::endThreads() {
  // Both asked first: a load gives up between two chunks of its file, a run
  // before its next line; a thread that has not begun skips its body.
  if (loadThread_ != nullptr) {
    loadStopRequested_.store(true, std::memory_order_relaxed);
    loadThread_->requestInterruption();
  }
  if (WorkerThread != nullptr) {
    StopRequested.store(true, std::memory_order_relaxed);
    WorkerThread->requestInterruption();
  }
  for (HandOverThread* thread : {static_cast<HandOverThread*>(std::exchange(loadThread_, nullptr)),
                                 static_cast<HandOverThread*>(std::exchange(WorkerThread, nullptr))}) {
    if (thread == nullptr) continue;
    thread->wait();
    (void)thread->failure();  // orders the thread's writes before the lists' release
    delete thread;
  }
}

}  // namespace tarvex
