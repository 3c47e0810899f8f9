#include "ui/SegmentDataStore.h"

#include <stdexcept>
#include <string>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/atlas/SegmentData.h"
#include "engine/base/EngineError.h"
#include "engine/files/ListFile.h"
#include "run/HandOverThread.h"

namespace tarvex::ui {

namespace {

// The built-in atlas lives as long as the program: a pointer to it owns nothing.
std::shared_ptr<const SegmentAtlas> builtInAtlas() {
  return std::shared_ptr<const SegmentAtlas>(std::shared_ptr<const SegmentAtlas>(), &SegmentAtlas::builtIn());
}

// The engine takes paths as UTF-8 on every system.
std::string enginePath(const QString& path) { return path.toStdString(); }

// The tables kept in the folder, newest first: one, unless removing an
// older one failed once.
QFileInfoList keptTables(const QString& folder) {
  return QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
}

// The built-in atlas with the table's bytes applied, named in its label by
// `name`; `shownPath` names it in errors.
std::shared_ptr<const SegmentAtlas> withTable(std::string_view bytes, const QString& shownPath, const QString& name) {
  const SegmentTable table = readSegmentTable(SegmentAtlas::builtIn(), bytes, enginePath(shownPath));
  return std::make_shared<const SegmentAtlas>(
      SegmentAtlas::builtIn().patched(table.patch, AtlasSource{enginePath(name), table.segments}));
}

}  // namespace

SegmentDataStore::SegmentDataStore(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), atlas_(builtInAtlas()) {}

SegmentDataStore::~SegmentDataStore() = default;

QString SegmentDataStore::label() const {
  return QStringLiteral("归属地数据：") + QString::fromStdString(atlas_->labelChinese());
}

bool SegmentDataStore::loadKept(Done done) {
  if (busy()) return false;
  const QFileInfoList kept = keptTables(folder_);
  if (kept.isEmpty()) {
    done(nullptr);
    return true;
  }
  keepsTable_ = true;
  const QString path = QDir::toNativeSeparators(kept.first().absoluteFilePath());
  const QString name = kept.first().fileName();
  auto result = std::make_shared<std::shared_ptr<const SegmentAtlas>>();
  return start(
      [path, name, result] {
        const PaddedText bytes = readWholeFile(enginePath(path), 0);
        *result = withTable(bytes.view(), path, name);
      },
      [this, result] { use(*result); }, std::move(done));
}

bool SegmentDataStore::importTable(const QString& path, Done done) {
  if (busy()) return false;
  const QString shown = QDir::toNativeSeparators(path);
  const QString name = QFileInfo(path).fileName();
  const QString folder = folder_;
  auto result = std::make_shared<std::shared_ptr<const SegmentAtlas>>();
  return start(
      [shown, name, folder, result] {
        const PaddedText bytes = readWholeFile(enginePath(shown), 0);
        std::shared_ptr<const SegmentAtlas> atlas = withTable(bytes.view(), shown, name);
        // The copy is whole before the previous one goes; the bytes are
        // those just read, whatever happens to the file meanwhile.
        const QString copy = QDir(folder).filePath(name);
        if (!QDir().mkpath(folder)) throw EngineError::cannotCreate(enginePath(QDir::toNativeSeparators(copy)));
        writeWholeFile(enginePath(QDir::toNativeSeparators(copy)), bytes.data(), bytes.size());
        // An older copy left behind is harmless: the newest one is used.
        for (const QFileInfo& kept : keptTables(folder)) {
          if (kept.fileName() != name) QFile::remove(kept.absoluteFilePath());
        }
        *result = std::move(atlas);
      },
      [this, result] {
        keepsTable_ = true;
        use(*result);
      },
      std::move(done));
}

bool SegmentDataStore::exportTo(const QString& path, Done done) {
  if (busy()) return false;
  const std::string target = enginePath(QDir::toNativeSeparators(path));
  std::shared_ptr<const SegmentAtlas> atlas = atlas_;
  return start([target, atlas] { exportSegmentData(*atlas, target); }, [] {}, std::move(done));
}

void SegmentDataStore::restoreBuiltIn() {
  if (busy()) return;
  for (const QFileInfo& kept : keptTables(folder_)) {
    if (!QFile::remove(kept.absoluteFilePath())) {
      throw std::runtime_error("Cannot delete file " + enginePath(QDir::toNativeSeparators(kept.absoluteFilePath())));
    }
  }
  keepsTable_ = false;
  if (imported()) use(builtInAtlas());
}

bool SegmentDataStore::start(std::function<void()> body, std::function<void()> apply, Done done) {
  thread_ = std::make_unique<HandOverThread>(std::move(body));
  HandOverThread* thread = thread_.get();
  connect(thread, &QThread::finished, this, [this, thread, apply = std::move(apply), done = std::move(done)] {
    if (thread_.get() != thread) return;
    const std::exception_ptr failure = thread->failure();
    // Not busy any more before anyone hears of it; the thread object goes
    // once this slot has returned.
    thread_.release()->deleteLater();
    if (!failure) apply();
    done(failure);
  });
  thread->start();
  return true;
}

void SegmentDataStore::use(std::shared_ptr<const SegmentAtlas> atlas) {
  atlas_ = std::move(atlas);
  emit changed();
}

}  // namespace tarvex::ui
