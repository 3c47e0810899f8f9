#include "ui/PlatformStartGuard.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QString>

#include "ui/DisplayCheck.h"

namespace tarvex::ui {

namespace {

struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};

// The guard's state; Qt may log from threads it starts, hence the lock.
std::mutex heldLock;
std::vector<HeldMessage> held;
QtMessageHandler passOn = nullptr;

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::lock_guard<std::mutex> lock(heldLock);
  if (type != QtFatalMsg) {
    held.push_back({type, QByteArray(context.category), message});
    return;
  }
  bool unreachable = saysDisplayUnreachable(message.toStdString());
  for (const HeldMessage& m : held) unreachable = unreachable || saysDisplayUnreachable(m.text.toStdString());
  if (unreachable) {
    std::fputs(kNoDisplayMessage, stderr);
  } else {
    for (const HeldMessage& m : held) {
      const QMessageLogContext heldContext(nullptr, 0, nullptr, m.category.constData());
      if (passOn != nullptr) passOn(m.type, heldContext, m.text);
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  }
  std::fflush(stderr);
  // Nothing is set up yet that needs tearing down; returning would abort.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

PlatformStartGuard::PlatformStartGuard() {
  const std::lock_guard<std::mutex> lock(heldLock);
  held.clear();
  // Qt hands back its own default handler when none was installed.
  previous_ = qInstallMessageHandler(holdOrEnd);
  passOn = previous_;
}

PlatformStartGuard::~PlatformStartGuard() {
  std::vector<HeldMessage> messages;
  {
    const std::lock_guard<std::mutex> lock(heldLock);
    qInstallMessageHandler(previous_);
    messages.swap(held);
  }
  for (const HeldMessage& m : messages) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
    if (passOn != nullptr) passOn(m.type, context, m.text);
  }
}

}  // namespace tarvex::ui
