// SPDX-License-Identifier: GPL-3.0-or-later

// The sending-speed cap on a clock of the test's own: time moves only when
// the throttle sleeps (or a block is written), so every figure is exact and
// nothing waits.

#include "core/definitions.h"
#include "upload/sendthrottle.h"

#include <QTest>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

using Clock = SendThrottle::Clock;

// Bytes per second of a cap in units of 1,024 bits per second.
double bytesPerSecond(int baud)
{
    return baud * 1024.0 / 8.0;
}

// A sender and its clock: what went out, when, and how the throttle slept.
struct Run
{
    Clock::time_point now{std::chrono::hours(1)};
    int32_t cap = 0;
    double oversleep = 1; // how much longer than asked a sleep takes
    Clock::duration writeTime{}; // how long writing one block takes
    Clock::duration longestSleep{};
    int sleeps = 0;
    size_t largestAdmitted = 0;
    std::function<void()> whileAsleep; // what happens during each sleep
    SendThrottle throttle{{[this] { return now; },
                           [this](Clock::duration d) {
                               ++sleeps;
                               longestSleep = std::max(longestSleep, d);
                               now += std::chrono::duration_cast<Clock::duration>(d * oversleep);
                               if (whileAsleep)
                                   whileAsleep();
                           },
                           [this] { return cap; }}};

    // Sends blocks of the size for the time; the bytes sent.
    double send(size_t block, Clock::duration length)
    {
        const Clock::time_point end = now + length;
        double sent = 0;
        while (now < end) {
            const size_t admitted = throttle.admit(block, {});
            if (admitted == 0 || admitted > block)
                return -1;
            largestAdmitted = std::max(largestAdmitted, admitted);
            sent += double(admitted);
            now += writeTime;
        }
        return sent;
    }
};

} // namespace

class TestSendThrottle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetProgramState(); }

    void keepsTheCap_data();
    void keepsTheCap();
    void noCapNeverSleeps_data();
    void noCapNeverSleeps();
    void changedCapAppliesAtOnce_data();
    void changedCapAppliesAtOnce();
    void capSwitchedOffWhileWaiting();
    void idleSenderGetsOneBurstAtMost();
    void stopEndsTheWait();
    void restartEmptiesTheBucket();
    void readsMaxBaudByDefault();
};

void TestSendThrottle::keepsTheCap_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("block");
    QTest::addColumn<double>("oversleep");
    QTest::addColumn<int>("writeMs");
    QTest::newRow("100 KiB/s") << 800 << 65536 << 1.0 << 0;
    QTest::newRow("1 MiB/s") << 8192 << 65536 << 1.0 << 0;
    QTest::newRow("10 MiB/s") << 81920 << 65536 << 1.0 << 0;
    QTest::newRow("blocks smaller than a burst") << 8192 << 100 << 1.0 << 0;
    QTest::newRow("one byte a block") << 80 << 1 << 1.0 << 0;
    QTest::newRow("below a byte a block") << 1 << 65536 << 1.0 << 0;
    // A loaded machine sleeps longer than asked: the bucket takes it up.
    QTest::newRow("sleeps twice as long") << 8192 << 65536 << 2.0 << 0;
    QTest::newRow("sleeps a tenth longer") << 800 << 65536 << 1.1 << 0;
    // The writes themselves take time: the sleeps are that much shorter.
    QTest::newRow("slow writes") << 8192 << 16384 << 1.0 << 5;
}

void TestSendThrottle::keepsTheCap()
{
    QFETCH(int, baud);
    QFETCH(int, block);
    QFETCH(double, oversleep);
    QFETCH(int, writeMs);
    Run run;
    run.cap = baud;
    run.oversleep = oversleep;
    run.writeTime = std::chrono::milliseconds(writeMs);
    const auto length = 60s;
    const double sent = run.send(size_t(block), length);
    QVERIFY(sent > 0);
    const double rate = sent / std::chrono::duration<double>(length).count();
    const double cap = bytesPerSecond(baud);
    // Within 1 % of the cap (the last block may overrun the end).
    QVERIFY2(qAbs(rate / cap - 1) <= 0.01, qPrintable(QStringLiteral("%1 B/s under a cap of %2 B/s").arg(rate).arg(cap)));
    // Slices of at most 20 ms; no burst above 50 ms of the rate.
    QVERIFY(run.longestSleep <= 20ms);
    QVERIFY2(double(run.largestAdmitted) <= std::max(1.0, cap * 0.050),
             qPrintable(QString::number(run.largestAdmitted)));
}

void TestSendThrottle::noCapNeverSleeps_data()
{
    QTest::addColumn<int>("baud");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
}

void TestSendThrottle::noCapNeverSleeps()
{
    QFETCH(int, baud);
    Run run;
    run.cap = baud;
    run.writeTime = 1ms;
    QCOMPARE(run.send(65536, 1s), 1000.0 * 65536);
    QCOMPARE(run.sleeps, 0);
    QCOMPARE(run.largestAdmitted, size_t(65536));
    QCOMPARE(run.throttle.admit(0, {}), size_t(0));
}

void TestSendThrottle::changedCapAppliesAtOnce_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("lowered") << 8192 << 800;
    QTest::newRow("raised") << 800 << 8192;
    QTest::newRow("switched on") << 0 << 800;
}

void TestSendThrottle::changedCapAppliesAtOnce()
{
    QFETCH(int, before);
    QFETCH(int, after);
    Run run;
    run.cap = before;
    run.writeTime = 1ms;
    QVERIFY(run.send(65536, 10s) > 0);
    run.cap = after;
    // The block in the bucket at the change is the only one sent at the old
    // rate; from the next block on the new one holds.
    run.throttle.admit(65536, {});
    const double rate = run.send(65536, 30s) / 30.0;
    QVERIFY2(qAbs(rate / bytesPerSecond(after) - 1) <= 0.01, qPrintable(QString::number(rate)));
}

void TestSendThrottle::capSwitchedOffWhileWaiting()
{
    Run run;
    run.cap = 1; // 128 bytes a second: a long wait ahead
    run.whileAsleep = [&run] { run.cap = 0; };
    // The cap is read again after every slice: the whole block goes at once.
    QCOMPARE(run.throttle.admit(65536, {}), size_t(65536));
    QCOMPARE(run.sleeps, 1);
}

void TestSendThrottle::idleSenderGetsOneBurstAtMost()
{
    Run run;
    run.cap = 8192;
    QVERIFY(run.send(65536, 1s) > 0);
    // A pause in the same body (the server read nothing for a while): what
    // the pause saved up goes out as one burst of 50 ms of the rate at most.
    run.now += 10s;
    const size_t admitted = run.throttle.admit(size_t(1) << 24, {});
    QVERIFY2(double(admitted) <= bytesPerSecond(8192) * 0.050, qPrintable(QString::number(admitted)));
    QVERIFY(admitted > 0);
}

void TestSendThrottle::stopEndsTheWait()
{
    Run run;
    run.cap = 1; // 128 bytes a second: every admit has to wait
    run.throttle.admit(65536, {});
    int asked = 0;
    const int sleepsBefore = run.sleeps;
    // Asked between slices: stopped at the second question.
    QCOMPARE(run.throttle.admit(65536, [&asked] { return ++asked == 2; }), size_t(0));
    QCOMPARE(asked, 2);
    QCOMPARE(run.sleeps - sleepsBefore, 1);
}

void TestSendThrottle::restartEmptiesTheBucket()
{
    Run run;
    run.cap = 8192;
    QVERIFY(run.send(65536, 1s) > 0);
    // Idle long enough to fill any bucket, then a new body: nothing goes out
    // before the throttle has slept for it.
    run.now += 10s;
    run.throttle.restart();
    const int sleepsBefore = run.sleeps;
    run.throttle.admit(65536, {});
    QVERIFY(run.sleeps > sleepsBefore);
}

void TestSendThrottle::readsMaxBaudByDefault()
{
    // The real clock and MaxBaud: no cap is no wait, and a cap is read at
    // once (one byte a block at 1 baud needs no long sleep either).
    SendThrottle throttle;
    MaxBaud = 0;
    QCOMPARE(throttle.admit(1 << 20, {}), size_t(1 << 20));
    MaxBaud = 1;
    int asked = 0;
    QCOMPARE(throttle.admit(1 << 20, [&asked] { return ++asked > 0; }), size_t(0));
    QCOMPARE(asked, 1);
}

QTEST_GUILESS_MAIN(TestSendThrottle)
#include "tst_sendthrottle.moc"
