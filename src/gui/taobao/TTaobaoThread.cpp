/*
 * Runs one collection on its own thread and turns the core's callbacks into Qt signals. The sink
 * lives on the stack of run() and emits on the worker, so the receivers' connection types decide
 * whether the worker waits.
 */
#include "gui/taobao/TTaobaoThread.h"

#include <QFile>

#include "gui/app/Startup.h"

namespace quellix {
namespace {

class ThreadSink final : public TaobaoRunSink {
 public:
  explicit ThreadSink(TTaobaoThread& thread) : thread_(thread) {}

  void RunStarted(int total) override { Q_EMIT thread_.runStarted(total); }
  void RowAdded(std::size_t index, const AssistantRow& row) override {
    // Only the address is passed on: the receiver must be done with the row before the emit
    // returns.
    Q_EMIT thread_.rowAdded(static_cast<int>(index), &row);
  }
  void RowConverted(std::size_t index, const AssistantRow& row) override {
    Q_EMIT thread_.rowConverted(static_cast<int>(index), &row);
  }
  void Progress(int done, int total) override { Q_EMIT thread_.progressed(done, total); }
  void RunFinished(const TaobaoRunResult& result) override {
    finished_ = true;
    QString fileError;
    if (result.fileError) {
      // Path and reason are joined as "path: reason", each decoded with its own system encoding.
      fileError = QFile::decodeName(QByteArray::fromStdString(result.fileError->path)) + QStringLiteral(": ") +
                  QString::fromLocal8Bit(result.fileError->reason.c_str());
    }
    Q_EMIT thread_.runDone(fileError);
  }

  bool Finished() const { return finished_; }

 private:
  TTaobaoThread& thread_;
  bool finished_ = false;
};

}  // namespace

// The shared pointer keeps the fetcher alive for a worker that outlasts the panel.
TTaobaoThread::TTaobaoThread(TaobaoRunInput input, Hosts hosts, std::shared_ptr<FetchContext> fetch)
    : input_(std::move(input)), hosts_(std::move(hosts)), fetch_(std::move(fetch)) {
  setObjectName(QStringLiteral("TTaobaoThread"));
}

void TTaobaoThread::run() {
  ThreadSink sink(*this);
  try {
    RunTaobaoCollection(input_, *fetch_->fetcher, hosts_, fetch_->flags, sink);
  } catch (...) {
    // The run ends quietly on its own; should anything escape it, the panel
    // still gets its end message.
  }
  // Without this, a run that broke off would leave the panel locked.
  if (!sink.Finished()) Q_EMIT runDone(QString());
}

}  // namespace quellix
