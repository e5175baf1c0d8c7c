// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"

#include <QTest>

#include <atomic>
#include <thread>

// The locks and the texts that the threads share.
class TestSharedState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locksAreReentrantAndExclusive();
    void sharedTextIsReplacedWhole();
};

void TestSharedState::locksAreReentrantAndExclusive()
{
    std::atomic<bool> otherGotIt{false};
    std::thread other;
    {
        LockHold outer(QueueLock);
        {
            LockHold inner(QueueLock); // the same thread may take it again
            other = std::thread([&] {
                LockHold hold(QueueLock);
                otherGotIt = true;
            });
            QTest::qWait(50);
            QVERIFY(!otherGotIt);
        }
        // One hold is still in force.
        QTest::qWait(20);
        QVERIFY(!otherGotIt);
    }
    other.join();
    QVERIFY(otherGotIt);
}

void TestSharedState::sharedTextIsReplacedWhole()
{
    SharedText text;
    const QString a(4096, QLatin1Char('a')), b(8192, QLatin1Char('b'));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            text.set(i % 2 ? a : b);
    });
    for (int i = 0; i < 20000; ++i) {
        const QString seen = text.get();
        QVERIFY(seen.isEmpty() || seen == a || seen == b);
    }
    stop = true;
    writer.join();
}

QTEST_GUILESS_MAIN(TestSharedState)
#include "tst_sharedstate.moc"
