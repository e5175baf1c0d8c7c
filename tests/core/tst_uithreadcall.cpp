// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/uithreadcall.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

class TestUiThreadCall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { OpenUiThreadCalls(); }

    void runsOnTheUiThreadAndWaits();
    void runsDirectlyOnTheUiThread();
    void givesUpOnceClosingBegan();
};

void TestUiThreadCall::runsOnTheUiThreadAndWaits()
{
    std::atomic<bool> ran{false}, onUi{false}, returned{false};
    bool result = false;
    bool ranWhenReturned = false;
    std::thread worker([&] {
        result = RunOnUiThread([&] {
            onUi = OnUiThread();
            QThread::msleep(30);
            ran = true;
        });
        // As the call returns to the worker, the work is done.
        ranWhenReturned = ran;
        returned = true;
    });
    QTRY_VERIFY(returned.load());
    worker.join();
    QVERIFY(result);
    QVERIFY(ranWhenReturned);
    QVERIFY(onUi);
}

void TestUiThreadCall::runsDirectlyOnTheUiThread()
{
    int value = 0;
    QVERIFY(RunOnUiThread([&] { value = 7; }));
    QCOMPARE(value, 7);
}

void TestUiThreadCall::givesUpOnceClosingBegan()
{
    // The user-interface thread is busy and never gets to the queued work:
    // once closing begins, the worker's call returns at once.
    std::atomic<bool> returned{false}, ran{false};
    bool result = true;
    std::thread worker([&] {
        result = RunOnUiThread([&] { ran = true; });
        returned = true;
    });
    // Events are not run meanwhile: the call stays queued.
    QElapsedTimer waited;
    waited.start();
    while (UiThreadCallsWaiting() == 0 && waited.elapsed() < 5000)
        QThread::msleep(1);
    QCOMPARE(UiThreadCallsWaiting(), 1);
    QVERIFY(!returned);
    QElapsedTimer clock;
    clock.start();
    CloseUiThreadCalls();
    while (!returned && clock.elapsed() < 5000)
        QThread::msleep(1);
    worker.join();
    QVERIFY(returned);
    QVERIFY(!result);
    QCOMPARE(UiThreadCallsWaiting(), 0);
    // The cancelled work never runs afterwards, even when events are processed.
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    // And new calls return false without waiting.
    std::thread late([&] { result = RunOnUiThread([&] { ran = true; }); });
    late.join();
    QVERIFY(!result);
}

QTEST_GUILESS_MAIN(TestUiThreadCall)
#include "tst_uithreadcall.moc"
