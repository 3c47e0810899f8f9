#pragma once
// Whole-file helpers for the test files of the run-control and window tests.

#include <QByteArray>
#include <QFile>
#include <QString>

// Creates or replaces the file with exactly these bytes.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The file's bytes; a null QByteArray when it cannot be read (missing).
inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  if (bytes.isNull()) bytes = QByteArray("");  // an empty file is not a missing one
  return bytes;
}
