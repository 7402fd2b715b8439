// The worker of the runs and the channel from a worker to the window thread:
// calls arrive in order, a waiting call is released by a cancel without any
// event being run, nothing arrives after a cancel, and a worker deletes
// itself once it has ended, also when nobody waits for it.

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/run/RunWorker.h"

using namespace quellix;

class RunWorkerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void callsArriveInOrderAndCallWaitsForTheWindowThread() {
    QObject receiver;
    auto calls = WindowThreadCalls::Create(&receiver);
    std::vector<int> seen;  // window thread only
    std::atomic<bool> done{false};
    std::atomic<int> seenWhenCallReturned{-1};
    std::thread worker([&] {
      calls->Post([&] { seen.push_back(1); });
      const bool carried = calls->Call([&] { seen.push_back(2); });
      // The call has been carried out on the window thread before Call returns.
      seenWhenCallReturned = carried ? static_cast<int>(seen.size()) : -1;
      calls->Post([&] { seen.push_back(3); });
      done = true;
    });
    QTRY_VERIFY(done.load());
    worker.join();
    QCoreApplication::processEvents();
    QCOMPARE(seenWhenCallReturned.load(), 2);
    QCOMPARE(seen, (std::vector<int>{1, 2, 3}));
  }

  void cancelReleasesAWaitingWorkerWithoutRunningEvents() {
    QObject receiver;
    auto calls = WindowThreadCalls::Create(&receiver);
    std::atomic<bool> waiting{false};
    std::atomic<int> result{-1};
    bool ran = false;
    std::thread worker([&] {
      waiting = true;
      result = calls->Call([&] { ran = true; }) ? 1 : 0;
      // Dropped: the channel is cancelled.
      calls->Post([&] { ran = true; });
    });
    while (!waiting.load()) std::this_thread::yield();
    QTest::qSleep(50);  // the worker now waits for the window thread
    calls->Cancel();
    worker.join();  // returns although no event has been run
    QCOMPARE(result.load(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QVERIFY(!calls->Call([&] { ran = true; }));
    QVERIFY(!ran);
  }

  void callsQueuedForAReceiverThatIsGoneAreDropped() {
    auto receiver = std::make_unique<QObject>();
    auto calls = WindowThreadCalls::Create(receiver.get());
    bool ran = false;
    std::thread worker([&] { calls->Post([&] { ran = true; }); });
    worker.join();
    receiver.reset();
    QCoreApplication::processEvents();
    QVERIFY(!ran);
  }

  void workerDeletesItselfWhenItEnds() {
    std::atomic<bool> release{false};
    QPointer<RunWorker> worker = new RunWorker([&] {
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    worker->start();
    // Let go while still running: nobody waits for it or deletes it.
    QVERIFY(!worker->wait(QDeadlineTimer(50)));
    release = true;
    QTRY_VERIFY(worker.isNull());
  }
};

QUELLIX_GUI_TEST_MAIN(RunWorkerTest)

#include "RunWorkerTest.moc"
