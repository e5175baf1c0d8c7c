// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"

#include <QElapsedTimer>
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

namespace {

// Whether another thread can take the lock now. A try may fail without
// cause, so only a success, or repeated failures, count.
bool otherThreadTakes(ProgramLock &lock, int tries)
{
    bool taken = false;
    std::thread other([&] {
        for (int i = 0; i < tries && !taken; ++i)
            taken = LockHold(lock, std::try_to_lock).owns();
    });
    other.join();
    return taken;
}

} // namespace

void TestSharedState::locksAreReentrantAndExclusive()
{
    {
        LockHold outer(QueueLock);
        QVERIFY(!otherThreadTakes(QueueLock, 3));
        {
            LockHold inner(QueueLock); // the same thread may take it again
            QVERIFY(!otherThreadTakes(QueueLock, 3));
        }
        // One hold is still in force.
        QVERIFY(!otherThreadTakes(QueueLock, 3));
    }
    // Released as often as taken: free for the others.
    QVERIFY(otherThreadTakes(QueueLock, 1000));
    // The two locks are apart.
    LockHold log(LogLock);
    QVERIFY(otherThreadTakes(QueueLock, 1000));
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
    // Read until both texts have been seen many times each, so the writer
    // replaced the text while it was being read.
    int seenA = 0, seenB = 0;
    QElapsedTimer clock;
    clock.start();
    while ((seenA < 1000 || seenB < 1000) && clock.elapsed() < 20000) {
        const QString seen = text.get();
        if (seen == a)
            ++seenA;
        else if (seen == b)
            ++seenB;
        else if (!seen.isEmpty())
            QFAIL("a text neither written whole nor empty");
    }
    stop = true;
    writer.join();
    QVERIFY2(seenA >= 1000 && seenB >= 1000, qPrintable(QStringLiteral("%1 and %2 seen").arg(seenA).arg(seenB)));
}

QTEST_GUILESS_MAIN(TestSharedState)
#include "tst_sharedstate.moc"
