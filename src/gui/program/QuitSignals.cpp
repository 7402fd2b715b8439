#include "gui/program/QuitSignals.h"

#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

#include <atomic>

#include "core/platform/Process.h"

namespace quellix {
namespace {

std::atomic<const platform::WakeChannel*> g_channel{nullptr};

void OnQuitRequest(platform::StopRequest) {
  if (const platform::WakeChannel* channel = g_channel.load()) channel->Notify();
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent), channel_(std::make_unique<platform::WakeChannel>()) {
  if (!channel_->Open()) return;
#ifdef Q_OS_WIN
  auto* notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(channel_->Handle()), this);
  connect(notifier, &QWinEventNotifier::activated, this, [this] {
#else
  auto* notifier = new QSocketNotifier(static_cast<qintptr>(channel_->Handle()), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
#endif
    channel_->Drain();
    Q_EMIT quitRequested();
  });
  g_channel.store(channel_.get());
  handlers_ =
      std::make_unique<platform::StopHandlerScope>(OnQuitRequest, platform::StopHandlerOptions{.restartCalls = true});
}

QuitSignals::~QuitSignals() {
  handlers_.reset();
  g_channel.store(nullptr);
}

}  // namespace quellix
