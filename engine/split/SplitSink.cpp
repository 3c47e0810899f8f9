#include "engine/split/SplitSink.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <utility>

#include "engine/base/EngineError.h"

namespace tarvex {

namespace {

// A file's waiting lines keep their memory after a batch only up to this,
// so that a thousand files written once each hold little.
constexpr std::size_t kKeptCapacity = std::size_t{4} << 10;

std::string inFolder(const std::string& folder, std::string_view name) {
  const char last = folder.empty() ? '/' : folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + std::string(name);
}

}  // namespace

SplitSink::SplitSink(const SegmentAtlas& atlas, SplitFields fields, const std::string& folder, FileEnv& env,
                     CancelToken abandon, SplitLimits limits)
    : atlas_(atlas), fields_(fields), folder_(folder), env_(env), abandon_(abandon), limits_(limits) {
  std::unordered_map<std::string, std::uint32_t> groupOfKey;
  const std::size_t places = (atlas.cities().size() + 1) * kCarrierKinds;
  for (std::size_t code = 0; code < places; ++code) {
    SegmentPlace place;
    place.carrier = static_cast<Carrier>(code % kCarrierKinds);
    place.city = static_cast<int>(code / kCarrierKinds) - 1;
    if (place.city >= 0) place.province = atlas.cities()[static_cast<std::size_t>(place.city)].province;
    std::string name = splitFileName(atlas, fields, place);
    const auto [found, added] =
        groupOfKey.try_emplace(fileNameKey(name), static_cast<std::uint32_t>(groupNames_.size()));
    if (added) groupNames_.push_back(std::move(name));
    groupOfPlace_.push_back(found->second);
  }
  fileOfGroup_.assign(groupNames_.size(), -1);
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
  file.target = inFolder(folder_, groupNames_[group]);
  // Moving a folder aside and back is no save of a file.
  if (isFolder(file.target)) {
    throw EngineError::cannotCreate(file.target).because(EngineError::Cause::NotRegularFile);
  }
  file.temporary = inFolder(work_, std::to_string(files_.size()));
  file.backup = file.temporary + ".old";
  file.waiting = header_;
  waitingBytes_ += header_.size();
  files_.push_back(std::move(file));
  known = static_cast<int>(files_.size()) - 1;
  return known;
}

std::uint32_t SplitSink::groupOf(std::string_view number) const {
  const SegmentPlace place = atlas_.lookup(number.substr(0, SegmentAtlas::kSegmentLength));
  return groupOfPlace_[static_cast<std::size_t>(place.city + 1) * kCarrierKinds +
                       static_cast<std::size_t>(place.carrier)];
}

void SplitSink::prepare(const KeptLines& kept) {
  Prepared piece;
  {
    // The buffers this piece's slot had last time, to fill again.
    const std::lock_guard lock(preparedMutex_);
    if (const auto found = prepared_.find(&kept); found != prepared_.end()) piece = std::move(found->second);
  }
  // Each line's file, then each file's bytes, then every line copied to
  // its file's stretch: a stable sort by file in two passes.
  // Each line's file and length (with its CR LF), found once.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
  std::vector<std::size_t> bytesOf(groupNames_.size(), 0);
  lines.reserve(static_cast<std::size_t>(kept.count()));
  kept.forEachEntryAndNumber([&](std::string_view entry, std::string_view number) {
    const std::uint32_t group = groupOf(number);
    const auto length = static_cast<std::uint32_t>(entry.size() + 2);
    lines.emplace_back(group, length);
    bytesOf[group] += length;
  });
  piece.stretches.clear();
  std::vector<std::size_t> at(groupNames_.size(), 0);
  std::size_t total = 0;
  for (std::size_t group = 0; group < bytesOf.size(); ++group) {
    if (bytesOf[group] == 0) continue;
    at[group] = total;
    piece.stretches.push_back({static_cast<std::uint32_t>(group), total, total + bytesOf[group]});
    total += bytesOf[group];
  }
  piece.bytes.resize(total);
  const char* from = kept.bytes().data();
  for (const auto& [group, length] : lines) {
    std::size_t& to = at[group];
    std::memcpy(piece.bytes.data() + to, from, length);
    to += length;
    from += length;
  }
  piece.fresh = true;
  const std::lock_guard lock(preparedMutex_);
  prepared_[&kept] = std::move(piece);
}

void SplitSink::add(int index, std::string_view lines) {
  File& file = files_[static_cast<std::size_t>(index)];
  file.waiting.append(lines);
  waitingBytes_ += lines.size();
  if (file.waiting.size() >= limits_.batchBytes) writeWaiting(file);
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
  if (piece != nullptr) {
    // Only this thread touches a fresh piece until its buffer is claimed again.
    piece->fresh = false;
    for (const Stretch& stretch : piece->stretches) {
      add(fileOfGroup(stretch.group),
          std::string_view(piece->bytes.data() + stretch.begin, stretch.end - stretch.begin));
    }
  } else {
    kept.forEachEntryAndNumber([this](std::string_view entry, std::string_view number) {
      add(fileOfGroup(groupOf(number)), std::string_view(entry.data(), entry.size() + 2));  // with its CR LF
    });
  }
  kept_ += kept.count();
  if (waitingBytes_ <= limits_.bufferedBytes) return;
  // The biggest first, down to half the bound, so that the next pieces do
  // not come back here at once.
  std::vector<std::size_t> order(files_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return files_[a].waiting.size() > files_[b].waiting.size(); });
  for (const std::size_t index : order) {
    if (waitingBytes_ <= limits_.bufferedBytes / 2) break;
    writeWaiting(files_[index]);
  }
}

void SplitSink::writeWaiting(File& file) {
  if (file.waiting.empty()) return;
  checkAbandon();
  AppendFile& handle = handleOf(static_cast<int>(&file - files_.data()));
  env_.beforeWriting(file.target);
  handle.write(file.waiting.data(), file.waiting.size());
  waitingBytes_ -= file.waiting.size();
  if (file.waiting.capacity() > kKeptCapacity) {
    std::string().swap(file.waiting);
  } else {
    file.waiting.clear();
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
