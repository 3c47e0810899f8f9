#include "engine/split/SplitSink.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <utility>

#include "engine/base/EngineError.h"

namespace tarvex {

namespace {

// A chunk of waiting lines: small enough that a thousand files' last,
// partly filled chunks take a fraction of the bound.
constexpr std::size_t kChunkBytes = std::size_t{16} << 10;
constexpr std::size_t kSmallestChunk = 64;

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
  // At least a few chunks under a small bound; the pool's pages are only
  // touched as chunks are first used.
  chunkBytes_ = std::clamp<std::size_t>(limits_.bufferedBytes / 16, kSmallestChunk, kChunkBytes);
  chunkCount_ = std::max<std::size_t>(1, limits_.bufferedBytes / chunkBytes_);
  pool_.reserve(chunkCount_ * chunkBytes_);
  freeChunks_.resize(chunkCount_);
  for (std::size_t i = 0; i < chunkCount_; ++i) freeChunks_[i] = static_cast<std::uint32_t>(chunkCount_ - 1 - i);
  madeFolder_ = makeFolders(folder_);
  try {
    work_ = makeWorkFolder(folder_, "tarvex-split");
  } catch (...) {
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
    std::size_t used = file->waiting % chunkBytes_;
    if (used == 0) {
      // Its last chunk is full, or it has none.
      if (freeChunks_.empty()) {
        makeRoom();
        file = &files_[static_cast<std::size_t>(index)];
      }
      file->chunks.push_back(freeChunks_.back());
      freeChunks_.pop_back();
    }
    const std::size_t n = std::min(lines.size(), chunkBytes_ - used);
    std::memcpy(chunk(file->chunks.back()) + used, lines.data(), n);
    file->waiting += n;
    lines.remove_prefix(n);
  }
  if (file->waiting >= limits_.batchBytes) writeWaiting(*file);
}

void SplitSink::write(const KeptLines& kept) {
  checkAbandon();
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
}

void SplitSink::makeRoom() {
  // The biggest first, until half the pool is free, so that the next
  // pieces do not come back here at once.
  std::vector<std::size_t> order(files_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return files_[a].waiting > files_[b].waiting; });
  for (const std::size_t index : order) {
    if (freeChunks_.size() >= std::max<std::size_t>(1, chunkCount_ / 2)) break;
    writeWaiting(files_[index]);
  }
}

void SplitSink::writeWaiting(File& file) {
  if (file.waiting == 0) return;
  checkAbandon();
  AppendFile& handle = handleOf(static_cast<int>(&file - files_.data()));
  env_.beforeWriting(file.target);
  slices_.clear();
  std::size_t left = file.waiting;
  for (const std::uint32_t c : file.chunks) {
    slices_.emplace_back(chunk(c), std::min(left, chunkBytes_));
    left -= slices_.back().size();
  }
  handle.write(slices_.data(), slices_.size());
  // The last freed on top: the next chunk taken is one still in the cache.
  for (auto c = file.chunks.rbegin(); c != file.chunks.rend(); ++c) freeChunks_.push_back(*c);
  file.chunks.clear();
  file.waiting = 0;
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

void SplitSink::commit() {
  try {
    checkAbandon();
    // Every file whole and on disk before the first takes its name: all
    // at once where the system can, else each in turn.
    for (File& file : files_) writeWaiting(file);
    for (std::size_t slot = 0; slot < open_.size(); ++slot) {
      if (open_[slot].file >= 0) closeHandle(static_cast<int>(slot));
    }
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
