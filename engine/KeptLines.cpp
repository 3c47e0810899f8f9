#include "engine/KeptLines.h"

#include "engine/ListFile.h"

namespace tarvex {

void KeptLines::save(const std::string& path) const {
  writeWholeFile(path, bytes_.data(), bytes_.size());
}

}  // namespace tarvex
