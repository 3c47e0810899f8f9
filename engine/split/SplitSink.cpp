#include "engine/split/SplitSink.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/base/EngineError.h"

namespace tarvex {

namespace {

// A chunk of waiting lines: small enough that a thousand files' last,
// partly filled chunks take a fraction of the bound.
constexpr std::size_t kChunkBytes = std::size_t{16} << 10;
constexpr std::size_t kSmallestChunk = 64;
// What may wait after a piece: this share of the bound.
constexpr std::size_t kLowMarkShare = 2;

std::string inFolder(const std::string& folder, std::string_view name) {
  const char last = folder.empty() ? '/' : folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

}  // namespace

SplitSink::SplitSink(const SegmentAtlas& atlas, SplitFields fields, const std::string& folder, FileEnv& env,
                     CancelToken abandon, SplitLimits limits)
    : folder_(folder),
      env_(env),
      abandon_(abandon),
      limits_(limits),
      groups_(atlas, fields) {
  fileOfGroup_.assign(groups_.count(), -1);
  files_.reserve(groups_.count());
  // At least a few chunks under a small bound; the pool's pages are only
  // touched as chunks are first used.
  chunkBytes_ = std::clamp<std::size_t>(limits_.bufferedBytes / 16, kSmallestChunk, kChunkBytes);
  chunkCount_ = std::max<std::size_t>(1, limits_.bufferedBytes / chunkBytes_);
  lowMark_ = limits_.bufferedBytes / kLowMarkShare;
  writebackBytes_ = std::max<std::size_t>(limits_.batchBytes, 1);
  pool_.reserve(chunkCount_ * chunkBytes_);
  freeChunks_.resize(chunkCount_);
  for (std::size_t i = 0; i < chunkCount_; ++i) freeChunks_[i] = static_cast<std::uint32_t>(chunkCount_ - 1 - i);
  madeFolder_ = makeFolders(folder_);
  try {
    work_ = makeWorkFolder(folder_, "tarvex-split");
    writer_ = std::thread([this] { writeBatches(); });
  } catch (...) {
    if (!work_.empty()) removeEmptyFolder(work_);
    if (madeFolder_) removeEmptyFolder(folder_);
    throw;
  }
}

SplitSink::~SplitSink() { undo(); }

void SplitSink::checkAbandon() const {
  if (abandon_.requested()) throw EngineError::cancelled();
}

int SplitSink::fileOfGroup(std::uint32_t group) {
  int& known = fileOfGroup_[group];
  if (known >= 0) return known;
  File file;
  file.target = inFolder(folder_, groups_.name(group));
  // Moving a folder aside and back is no save of a file.
  if (isFolder(file.target)) {
    throw EngineError::cannotCreate(file.target).because(EngineError::Cause::NotRegularFile);
  }
  file.temporary = inFolder(work_, std::to_string(files_.size()));
  file.backup = file.temporary + ".old";
  // Within the room made at the start: no file the writer reads moves.
  files_.push_back(std::move(file));
  known = static_cast<int>(files_.size()) - 1;
  if (!header_.empty()) add(known, header_);
  return known;
}

void SplitSink::prepare(const KeptLines& kept) {
  Prepared piece;
  {
    // The buffers this piece's slot had last time, to fill again.
    const std::lock_guard lock(preparedMutex_);
    if (const auto found = prepared_.find(&kept); found != prepared_.end()) piece = std::move(found->second);
  }
  piece.byFile.fill(kept, groups_);
  piece.fresh = true;
  const std::lock_guard lock(preparedMutex_);
  prepared_[&kept] = std::move(piece);
}

void SplitSink::add(int index, std::string_view lines) {
  File* file = &files_[static_cast<std::size_t>(index)];
  while (!lines.empty()) {
    const std::size_t used = file->waiting % chunkBytes_;
    if (used == 0) {
      // Its last chunk is full, or it has none (taking one may hand this
      // very file to the writer: it then has none).
      const std::uint32_t c = takeChunk();
      file->chunks.push_back(c);
      ++heldChunks_;
    }
    const std::size_t n = std::min(lines.size(), chunkBytes_ - used);
    std::memcpy(chunk(file->chunks.back()) + used, lines.data(), n);
    file->waiting += n;
    waitingBytes_ += n;
    lines.remove_prefix(n);
  }
  if (file->waiting >= limits_.batchBytes) handOver(*file);
}

void SplitSink::write(const KeptLines& kept) {
  checkAbandon();
  {
    const std::lock_guard lock(writerMutex_);
    if (failure_) std::rethrow_exception(failure_);
  }
  Prepared* piece = nullptr;
  {
    const std::lock_guard lock(preparedMutex_);
    if (const auto found = prepared_.find(&kept); found != prepared_.end() && found->second.fresh) {
      piece = &found->second;
    }
  }
  PieceByFile* byFile = &unprepared_;
  if (piece != nullptr) {
    // Only this thread touches a fresh piece until its buffer is claimed again.
    piece->fresh = false;
    byFile = &piece->byFile;
  } else {
    unprepared_.fill(kept, groups_);
  }
  for (const PieceByFile::Stretch& stretch : byFile->stretches()) {
    add(fileOfGroup(stretch.group), byFile->bytesOf(stretch));
  }
  kept_ += kept.count();
  // What waits is kept well below the bound: handed to the writer during
  // the run, it is on its way to the disk while the scan goes on, and the
  // commit has little left to write and wait for.
  while (waitingBytes_ > lowMark_) handOver(files_[biggest()]);
}

std::size_t SplitSink::biggest() const {
  std::size_t best = 0;
  for (std::size_t i = 1; i < files_.size(); ++i) {
    if (files_[i].waiting > files_[best].waiting) best = i;
  }
  return best;
}

void SplitSink::handOver(File& file) {
  if (file.waiting == 0) return;
  checkAbandon();
  env_.beforeWriting(file.target);
  Batch batch;
  batch.file = static_cast<int>(&file - files_.data());
  batch.chunks.swap(file.chunks);
  batch.bytes = file.waiting;
  heldChunks_ -= batch.chunks.size();
  waitingBytes_ -= file.waiting;
  file.waiting = 0;
  const std::lock_guard lock(writerMutex_);
  handedChunks_ += batch.chunks.size();
  batches_.push_back(std::move(batch));
  handedOver_.notify_one();
}

std::uint32_t SplitSink::takeChunk() {
  std::unique_lock lock(writerMutex_);
  for (;;) {
    if (failure_) std::rethrow_exception(failure_);
    if (!freeChunks_.empty()) {
      const std::uint32_t c = freeChunks_.back();
      freeChunks_.pop_back();
      return c;
    }
    if (handedChunks_ == 0) {
      // Every chunk waits with its file: the biggest go to the writer
      // until half the pool is on its way, so that the next pieces do not
      // come back here at once.
      lock.unlock();
      do {
        handOver(files_[biggest()]);
      } while (heldChunks_ > chunkCount_ / 2);
      lock.lock();
      continue;
    }
    checkAbandon();
    chunksBack_.wait(lock);
  }
}

void SplitSink::writeBatches() {
  std::unique_lock lock(writerMutex_);
  for (;;) {
    handedOver_.wait(lock, [this] { return ending_ || !batches_.empty(); });
    if (batches_.empty()) break;
    Batch batch = std::move(batches_.front());
    batches_.pop_front();
    const bool failed = failure_ != nullptr || discard_;
    lock.unlock();
    std::exception_ptr error;
    if (!failed) {
      try {
        checkAbandon();
        writeBatch(batch);
      } catch (...) {
        error = std::current_exception();
      }
    }
    lock.lock();
    if (error && !failure_) failure_ = error;
    // The last freed on top: the next chunk taken is one still in the cache.
    for (auto c = batch.chunks.rbegin(); c != batch.chunks.rend(); ++c) freeChunks_.push_back(*c);
    handedChunks_ -= batch.chunks.size();
    chunksBack_.notify_all();
  }
  lock.unlock();
  std::exception_ptr error;
  for (std::size_t slot = 0; slot < open_.size(); ++slot) {
    try {
      if (open_[slot].file >= 0) closeHandle(static_cast<int>(slot));
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  lock.lock();
  if (error && !failure_) failure_ = error;
}

void SplitSink::writeBatch(const Batch& batch) {
  AppendFile& handle = handleOf(batch.file);
  slices_.clear();
  std::size_t left = batch.bytes;
  for (const std::uint32_t c : batch.chunks) {
    slices_.emplace_back(chunk(c), std::min(left, chunkBytes_));
    left -= slices_.back().size();
  }
  handle.write(slices_.data(), slices_.size());
  // A file that has grown by a batch starts on its way to the disk, so
  // that the commit's flush waits for little more than the last batches;
  // the many small files are left to the flush, each written back whole.
  File& file = files_[static_cast<std::size_t>(batch.file)];
  file.unflushed += batch.bytes;
  if (file.unflushed >= writebackBytes_) {
    handle.startWriteback();
    file.unflushed = 0;
  }
}

AppendFile& SplitSink::handleOf(int index) {
  File& file = files_[static_cast<std::size_t>(index)];
  if (file.open >= 0) {
    OpenFile& open = open_[static_cast<std::size_t>(file.open)];
    open.lastUse = ++uses_;
    return open.handle;
  }
  // A free place, else a new one within the budget, else the least used.
  auto place = std::find_if(open_.begin(), open_.end(), [](const OpenFile& o) { return o.file < 0; });
  if (place == open_.end() && open_.size() < std::max<std::size_t>(limits_.openFiles, 1)) {
    place = open_.emplace(open_.end());
  } else if (place == open_.end()) {
    place = std::min_element(open_.begin(), open_.end(),
                             [](const OpenFile& a, const OpenFile& b) { return a.lastUse < b.lastUse; });
    closeHandle(static_cast<int>(place - open_.begin()));
  }
  const auto slot = static_cast<std::size_t>(place - open_.begin());
  OpenFile& open = open_[slot];
  if (file.created) {
    open.handle.reopen(file.temporary);
  } else {
    open.handle.create(file.temporary, file.target);
    file.created = true;
  }
  open.file = index;
  open.lastUse = ++uses_;
  file.open = static_cast<int>(slot);
  return open.handle;
}

void SplitSink::closeHandle(int slot) {
  OpenFile& open = open_[static_cast<std::size_t>(slot)];
  files_[static_cast<std::size_t>(open.file)].open = -1;
  open.file = -1;
  open.handle.close();
}

void SplitSink::endWriter(bool discard) noexcept {
  if (!writer_.joinable()) return;
  {
    const std::lock_guard lock(writerMutex_);
    ending_ = true;
    discard_ = discard;
  }
  handedOver_.notify_one();
  writer_.join();
}

void SplitSink::throwFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void SplitSink::commit() {
  try {
    checkAbandon();
    // Every file whole and on disk before the first takes its name: all
    // at once where the system can, else each in turn.
    for (File& file : files_) handOver(file);
    endWriter(false);
    throwFailure();
    if (!files_.empty() && !syncFileSystemOf(work_)) {
      for (std::size_t i = 0; i < files_.size(); ++i) {
        handleOf(static_cast<int>(i)).sync();
        closeHandle(files_[i].open);
      }
    }
    for (File& file : files_) {
      checkAbandon();
      if (pathExists(file.target)) {
        moveFile(file.target, file.backup);
        file.movedAside = true;
      }
      env_.beforeReplacing(file.target);
      moveFile(file.temporary, file.target);
      file.stage = Stage::Placed;
    }
  } catch (...) {
    undo();
    throw;
  }
  finished_ = true;
  // Saved: what was replaced can go. A backup that will not go stays in
  // the work folder, which then stays too, rather than fail a done save.
  for (const File& file : files_) {
    if (file.movedAside) removeFile(file.backup);
  }
  removeEmptyFolder(work_);
  syncFolder(folder_);
}

void SplitSink::undo() noexcept {
  // What it was handed is not written: it would be removed at once.
  endWriter(true);
  if (finished_) return;
  finished_ = true;
  open_.clear();  // closes what is open
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    try {
      if (file->movedAside) {
        moveFile(file->backup, file->target);
      } else if (file->stage == Stage::Placed) {
        removeFile(file->target);
      }
    } catch (const std::exception&) {
      // Left in the work folder, which then stays: nothing is lost.
    }
    if (file->created && file->stage != Stage::Placed) removeFile(file->temporary);
  }
  removeEmptyFolder(work_);
  if (madeFolder_) removeEmptyFolder(folder_);
}

}  // namespace tarvex
