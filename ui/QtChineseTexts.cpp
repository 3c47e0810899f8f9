#include "ui/QtChineseTexts.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTranslator>

// The resource lives in a static library: registered by hand, outside any
// namespace, or nothing pulls it into the program.
static void registerQtTextsResource() { Q_INIT_RESOURCE(qt_texts); }

namespace tarvex::ui {

namespace {
// Off unless asked for (QT_LOGGING_RULES="tarvex.texts.debug=true"): the
// Windows smoke test reads which texts the real program ended up with.
Q_LOGGING_CATEGORY(textsLog, "tarvex.texts", QtWarningMsg)
}  // namespace

bool installQtChineseTexts() {
  registerQtTextsResource();
  // Lives as long as the program: the application keeps only a pointer.
  static QTranslator qtTexts;
  if (!qtTexts.load(QStringLiteral(":/translations/qtbase_zh_CN.qm")) ||
      !QCoreApplication::installTranslator(&qtTexts)) {
    qCWarning(textsLog, "Qt's Chinese texts could not be loaded");
    return false;
  }
  // Percent-encoded UTF-8: a Windows console's code page would garble it.
  qCDebug(textsLog).noquote() << "Qt texts:"
                              << QCoreApplication::translate("QLineEdit", "&Undo").toUtf8().toPercentEncoding()
                              << QCoreApplication::translate("QPlatformTheme", "OK").toUtf8().toPercentEncoding();
  return true;
}

}  // namespace tarvex::ui
