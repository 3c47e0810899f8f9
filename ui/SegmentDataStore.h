#pragma once
// SegmentDataStore: the window's segment data in use (SegmentAtlas.h): the
// built-in atlas, or that with the user's own segment table
// (SegmentData.h). An import keeps a copy of the table, under its own file
// name, in a folder of the user's application data (the window gives
// QStandardPaths::AppDataLocation's "segment-data"), and the window uses it
// from then on, also after a restart; a later import takes its place.
// Restoring the built-in data removes the copy.
//
// The atlas in use changes only as a whole, on the window's thread: once at
// start-up (loadKept) and when an import or a restore succeeds, each time
// followed by changed(). A holder of atlas() keeps the atlas it got for as
// long as it holds it, whatever changes after.
//
// Files are read and written on a thread of their own (HandOverThread), so
// the window keeps painting: the kept table at start-up, an import, an
// export. One at a time: while one runs busy() holds and another is
// refused (returns false). Each ends with its `done` callback on the
// window's thread, given the error it failed with (null on success); a
// failed import or start-up load changes nothing (the previous data stays,
// and its copy).
//
// Threads: window thread only. Destroying the store waits for a file
// operation still running; its callback is then never called.

#include <exception>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "engine/atlas/SegmentAtlas.h"

namespace tarvex {
class HandOverThread;
}

namespace tarvex::ui {

class SegmentDataStore : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(const std::exception_ptr& error)>;

  // Starts with the built-in data; `folder` is where an imported table is kept.
  explicit SegmentDataStore(QString folder, QObject* parent = nullptr);
  ~SegmentDataStore() override;

  const QString& folder() const { return folder_; }
  std::shared_ptr<const SegmentAtlas> atlas() const { return atlas_; }
  // What the data in use is: "归属地数据：libphonenumber 8.12.57（含更正）",
  // or with the imported table in front, "归属地数据：x.csv（12 个号段）与
  // libphonenumber 8.12.57（含更正）".
  QString label() const;
  // True while an imported table is in use.
  bool imported() const { return !atlas_->sources().empty(); }
  // True while a copy is kept: in use, or one the start-up could not read
  // (which restoreBuiltIn removes all the same).
  bool keepsTable() const { return keepsTable_; }
  bool busy() const { return thread_ != nullptr; }

  // Uses the table kept in the folder, if there is one; with none, done at once.
  bool loadKept(Done done);
  // Reads the table at `path`; when it is sound, keeps its copy and uses it.
  bool importTable(const QString& path, Done done);
  // Writes the data in use to `path` as CSV (exportSegmentData).
  bool exportTo(const QString& path, Done done);
  // Removes the kept copy and uses the built-in data again. Throws when the
  // copy cannot be removed (the data in use stays).
  void restoreBuiltIn();

  // The folder file dialogs last took a table from or wrote one to.
  QString lastFolder() const { return lastFolder_; }
  void setLastFolder(const QString& folder) { lastFolder_ = folder; }

 signals:
  // The atlas in use is another one now.
  void changed();

 private:
  // Runs `body` on a thread of its own; on its end, `apply` (only when it
  // succeeded) and then `done`.
  bool start(std::function<void()> body, std::function<void()> apply, Done done);
  void use(std::shared_ptr<const SegmentAtlas> atlas);

  const QString folder_;
  std::shared_ptr<const SegmentAtlas> atlas_;
  std::unique_ptr<HandOverThread> thread_;
  bool keepsTable_ = false;
  QString lastFolder_;
};

}  // namespace tarvex::ui
