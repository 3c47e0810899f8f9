/*
 * Writes a NumberForm to four keys of an INI file and rebuilds it from them. Loading checks column
 * and delimiter first and normalize last, because whether normalize may hold depends on the other
 * fields.
 */
#include "ui/NumberFormatSettings.h"

#include <memory>

#include <QSettings>
#include <QString>

namespace tarvex::ui {

namespace {

// INI on every system, so that a test's setPath reaches it on Windows too
// (the native format there is the registry).
std::unique_ptr<QSettings> settings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarvex"),
                                     QStringLiteral("Tarvex"));
}

bool knownDelimiter(char c) { return c == ',' || c == '\t' || c == ';' || c == '|'; }

}  // namespace

NumberForm loadNumberForm() {
  const std::unique_ptr<QSettings> kept = settings();
  NumberForm form;
  form.national = kept->value(QStringLiteral("numberForm/national"), false).toBool();
  const int column = kept->value(QStringLiteral("numberForm/column"), 0).toInt();
  // A missing key, text that is no number, 0, -3 or 1000 all end as 0, no column.
  form.column = column >= 1 && column <= kMaxNumberColumn ? static_cast<std::size_t>(column) : 0;
  const QString delimiter = kept->value(QStringLiteral("numberForm/delimiter")).toString();
  if (delimiter.size() == 1 && knownDelimiter(static_cast<char>(delimiter.at(0).unicode()))) {
    form.delimiter = static_cast<char>(delimiter.at(0).unicode());
  }
  // A delimiter has no meaning without a column, so one left in the file is dropped.
  if (form.column == 0) form.delimiter = '\0';
  form.normalize = !form.plain() && kept->value(QStringLiteral("numberForm/normalize"), false).toBool();
  return form;
}

void saveNumberForm(const NumberForm& form) {
  const std::unique_ptr<QSettings> kept = settings();
  kept->setValue(QStringLiteral("numberForm/national"), form.national);
  kept->setValue(QStringLiteral("numberForm/column"), static_cast<int>(form.column));
  // '\0' is stored as empty text, which the length test in loadNumberForm passes over.
  kept->setValue(QStringLiteral("numberForm/delimiter"),
                form.delimiter == '\0' ? QString() : QString(QChar::fromLatin1(form.delimiter)));
  kept->setValue(QStringLiteral("numberForm/normalize"), form.normalize);
  // Writes the values out now instead of at some later point.
  kept->sync();
}

}  // namespace tarvex::ui
