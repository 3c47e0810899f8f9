/*
 * Turns a delimiter, a form or a hint into the Chinese wording shown to the user, with
 * delimiterName as the shared source of the delimiter words.
 */
#include "ui/NumberFormatTexts.h"

#include <QStringList>

namespace tarvex::ui {

QString delimiterName(char delimiter) {
  switch (delimiter) {
    case ',':
      return QStringLiteral("逗号");
    case '\t':
      return QStringLiteral("制表符");
    case ';':
      return QStringLiteral("分号");
    case '|':
      return QStringLiteral("竖线");
    default:
      return QStringLiteral("自动识别分隔符");
  }
}

QString numberFormDescription(const NumberForm& form) {
  if (form.plain()) return {};
  QStringList parts;
  if (form.national) parts << QStringLiteral("按国内号码比较");
  if (form.column != 0) {
    // Column 2 with ',' reads 第 2 列（以逗号分隔）; with '\0' the automatic wording stands alone, since
    // 以…分隔 would not fit around it.
    const QString delimiter = form.delimiter == '\0' ? delimiterName(form.delimiter)
                                                     : QStringLiteral("以%1分隔").arg(delimiterName(form.delimiter));
    parts << QStringLiteral("第 %1 列（%2）").arg(form.column).arg(delimiter);
  }
  if (form.normalize) parts << QStringLiteral("只输出号码");
  return parts.join(QStringLiteral("，"));
}

QString numberFormHintText(const NumberForm& hint) {
  // Without a column the national choice is the only one left to advise.
  if (hint.column == 0) {
    return QStringLiteral(
        "没有符合条件的号码：多数行像是带 +86 或分隔符的号码，请在号码栏右键菜单的“号码格式…”中选择“按国内号码比较”。");
  }
  const QString column = QStringLiteral("号码在第 %1 列").arg(hint.column);
  // arg() fills the lowest-numbered marker left, so the bare column number must go in before the
  // choice's text.
  if (hint.national) {
    return QStringLiteral(
               "没有符合条件的号码：多数行的第 %1 列像是带 +86 或分隔符的号码，请在号码栏右键菜单的“号码格式…”中选择“%2”和“按国内号码比较”。")
        .arg(hint.column)
        .arg(column);
  }
  return QStringLiteral("没有符合条件的号码：多数行的第 %1 列像是号码，请在号码栏右键菜单的“号码格式…”中选择“%2”。")
      .arg(hint.column)
      .arg(column);
}

}  // namespace tarvex::ui
