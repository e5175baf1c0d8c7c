// SPDX-License-Identifier: GPL-3.0-or-later

// The sending-speed cap on a clock of the test's own: time moves only when
// the throttle sleeps (or a block is written), so every figure is exact and
// nothing waits.

#include "core/definitions.h"
#include "upload/sendthrottle.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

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
    // What went out, block by block: when, and how much.
    std::vector<std::pair<Clock::time_point, size_t>> blocks;
    SendThrottle throttle{{[this] { return now; },
                           [this](Clock::time_point until) {
                               ++sleeps;
                               const Clock::duration asked = std::max(until - now, Clock::duration{});
                               longestSleep = std::max(longestSleep, asked);
                               now += std::chrono::duration_cast<Clock::duration>(asked * oversleep);
                               if (whileAsleep)
                                   whileAsleep();
                               return true;
                           },
                           [this] { return cap; }}};

    // Sends blocks of the size for the time; the bytes sent.
    double send(size_t block, Clock::duration length)
    {
        const Clock::time_point end = now + length;
        double sent = 0;
        while (now < end) {
            const size_t admitted = throttle.admit(block);
            if (admitted == 0 || admitted > block)
                return -1;
            // A step that came only when the time was up is not counted.
            if (now >= end)
                break;
            blocks.emplace_back(now, admitted);
            largestAdmitted = std::max(largestAdmitted, admitted);
            sent += double(admitted);
            now += writeTime;
        }
        return sent;
    }

    // The bytes that went out in each whole span of 2 s from the first block.
    std::vector<double> perSpan() const
    {
        std::vector<double> spans;
        if (blocks.empty())
            return spans;
        const Clock::time_point first = blocks.front().first;
        for (const auto &[at, size] : blocks) {
            const size_t span = size_t((at - first) / SendThrottle::Span);
            if (spans.size() <= span)
                spans.resize(span + 1);
            spans[span] += double(size);
        }
        // The last span is cut short by the end of the sending.
        spans.pop_back();
        return spans;
    }
};

} // namespace

class TestSendThrottle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { ResetProgramState(); }

    void stepTime_data();
    void stepTime();
    void keepsTheCap_data();
    void keepsTheCap();
    void noCapNeverSleeps_data();
    void noCapNeverSleeps();
    void changedCapAppliesFromTheNextStep_data();
    void changedCapAppliesFromTheNextStep();
    void capSwitchedOffWhileWaiting();
    void earlyWakeSendsNothingMore();
    void idleSenderGetsOneStepAtMost();
    void stopEndsTheWait();
    void readsMaxBaudByDefault();
};

void TestSendThrottle::stepTime_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("stepsPerSpan");
    QTest::newRow("100 KiB/s: steps of about 16 KiB") << 800 << 12;
    QTest::newRow("128 KiB/s: steps of 16 KiB") << 1024 << 16;
    QTest::newRow("1 MiB/s: 1/8 s") << 8192 << 16;
    QTest::newRow("10 MiB/s: 1/8 s") << 81920 << 16;
    QTest::newRow("16 KiB/s: a step a second") << 128 << 2;
    QTest::newRow("128 B/s: a step a second") << 1 << 2;
}

void TestSendThrottle::stepTime()
{
    QFETCH(int, baud);
    QFETCH(int, stepsPerSpan);
    QCOMPARE(SendThrottle::StepsPerSpan(bytesPerSecond(baud)), stepsPerSpan);
    const double step = std::chrono::duration<double>(SendThrottle::StepTime(bytesPerSecond(baud))).count();
    QVERIFY(qAbs(step * stepsPerSpan - 2.0) < 1e-6);
}

void TestSendThrottle::keepsTheCap_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("block");
    QTest::addColumn<double>("oversleep");
    QTest::addColumn<int>("writeMs");
    QTest::addColumn<bool>("onTime"); // every sleep ends when asked: each 2 s holds the cap
    QTest::newRow("100 KiB/s") << 800 << 1048576 << 1.0 << 0 << true;
    QTest::newRow("1 MiB/s") << 8192 << 1048576 << 1.0 << 0 << true;
    QTest::newRow("10 MiB/s") << 81920 << 1048576 << 1.0 << 0 << true;
    QTest::newRow("blocks smaller than a step") << 8192 << 100 << 1.0 << 0 << true;
    QTest::newRow("one byte a block") << 80 << 1 << 1.0 << 0 << true;
    QTest::newRow("below a byte a block") << 1 << 65536 << 1.0 << 0 << true;
    // A loaded machine sleeps longer than asked: the grid takes it up.
    QTest::newRow("sleeps twice as long") << 8192 << 65536 << 2.0 << 0 << false;
    QTest::newRow("sleeps a tenth longer") << 800 << 65536 << 1.1 << 0 << true;
    // The writes themselves take time: the sleeps are that much shorter.
    QTest::newRow("slow writes") << 8192 << 16384 << 1.0 << 5 << true;
}

void TestSendThrottle::keepsTheCap()
{
    QFETCH(int, baud);
    QFETCH(int, block);
    QFETCH(double, oversleep);
    QFETCH(int, writeMs);
    QFETCH(bool, onTime);
    Run run;
    run.cap = baud;
    run.oversleep = oversleep;
    run.writeTime = std::chrono::milliseconds(writeMs);
    const auto length = 60s;
    const double sent = run.send(size_t(block), length);
    QVERIFY(sent > 0);
    const double cap = bytesPerSecond(baud);
    const Clock::duration step = SendThrottle::StepTime(cap);
    const double stepBytes = cap * std::chrono::duration<double>(step).count();
    // Within 1 % of the cap over the whole time.
    const double rate = sent / std::chrono::duration<double>(length).count();
    QVERIFY2(qAbs(rate / cap - 1) <= 0.01, qPrintable(QStringLiteral("%1 B/s under a cap of %2 B/s").arg(rate).arg(cap)));
    // Each 2 s from the start holds the cap within 3 %.
    if (onTime) {
        const std::vector<double> spans = run.perSpan();
        QVERIFY(spans.size() >= 20);
        for (const double span : spans)
            QVERIFY2(qAbs(span / (cap * 2) - 1) <= 0.03, qPrintable(QStringLiteral("%1 bytes in 2 s").arg(span)));
    }
    // Large steps, and a sleep only between them: no more bytes at once
    // than a step, and no more sleeps than steps.
    QVERIFY2(double(run.largestAdmitted) <= std::ceil(stepBytes), qPrintable(QString::number(run.largestAdmitted)));
    QVERIFY(stepBytes >= std::min(double(SendThrottle::SmallestStep), cap));
    QVERIFY(run.longestSleep <= step + Clock::duration(1));
    QVERIFY2(run.sleeps <= int(length / step) + 1, qPrintable(QString::number(run.sleeps)));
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
    QCOMPARE(run.throttle.admit(0), size_t(0));
}

void TestSendThrottle::changedCapAppliesFromTheNextStep_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("lowered") << 8192 << 800;
    QTest::newRow("lowered from 10 MiB/s") << 81920 << 800;
    QTest::newRow("raised") << 800 << 8192;
    QTest::newRow("switched on") << 0 << 800;
}

void TestSendThrottle::changedCapAppliesFromTheNextStep()
{
    QFETCH(int, before);
    QFETCH(int, after);
    Run run;
    run.cap = before;
    run.writeTime = 1ms;
    QVERIFY(run.send(16384, 10s) > 0);
    run.cap = after;
    // What is left of the step under way at the change goes out at the new
    // rate for its time: from the change on, the new cap holds.
    const double rate = run.send(16384, 30s) / 30.0;
    QVERIFY2(qAbs(rate / bytesPerSecond(after) - 1) <= 0.01, qPrintable(QString::number(rate)));
}

void TestSendThrottle::capSwitchedOffWhileWaiting()
{
    Run run;
    run.cap = 1; // 128 bytes a second: a long wait ahead
    QCOMPARE(run.throttle.admit(65536), size_t(128));
    run.whileAsleep = [&run] { run.cap = 0; };
    // The cap is read again after the sleep: the whole block goes at once.
    QCOMPARE(run.throttle.admit(65536), size_t(65536));
    QCOMPARE(run.sleeps, 1);
}

void TestSendThrottle::earlyWakeSendsNothingMore()
{
    Run run;
    run.cap = 800;
    // Woken long before the step is due, again and again (the worker is
    // woken for every file queued meanwhile): the wait goes on each time.
    int wakes = 0;
    SendThrottle::Pause early = [&](Clock::time_point until) {
        ++wakes;
        run.now += std::min<Clock::duration>(until - run.now, 10ms);
        return true;
    };
    const size_t first = run.throttle.admit(1 << 20, early);
    const Clock::time_point begun = run.now;
    const size_t second = run.throttle.admit(1 << 20, early);
    QCOMPARE(run.now - begun, SendThrottle::StepTime(bytesPerSecond(800)));
    QVERIFY(wakes >= 10);
    QVERIFY(qAbs(double(first) - double(second)) <= 1);
}

void TestSendThrottle::idleSenderGetsOneStepAtMost()
{
    Run run;
    run.cap = 8192;
    QVERIFY(run.send(65536, 1s) > 0);
    // A pause in the same body (the server read nothing for a while): what
    // the pause saved up goes out as one step at most.
    run.now += 10s;
    const size_t admitted = run.throttle.admit(size_t(1) << 24);
    const double step = bytesPerSecond(8192) * std::chrono::duration<double>(SendThrottle::StepTime(bytesPerSecond(8192))).count();
    QVERIFY2(double(admitted) <= std::ceil(step), qPrintable(QString::number(admitted)));
    QVERIFY(admitted > 0);
}

void TestSendThrottle::stopEndsTheWait()
{
    Run run;
    run.cap = 1; // 128 bytes a second: every step but the first has to wait
    run.throttle.admit(65536);
    // The sleep is the caller's; it says when to break off.
    int asked = 0;
    bool stop = false;
    const SendThrottle::Pause pause = [&](Clock::time_point until) {
        ++asked;
        run.now = until;
        return !stop;
    };
    QCOMPARE(run.throttle.admit(65536, pause), size_t(128));
    stop = true;
    QCOMPARE(run.throttle.admit(65536, pause), size_t(0));
    QCOMPARE(asked, 2);
}

void TestSendThrottle::readsMaxBaudByDefault()
{
    // The real clock and MaxBaud: no cap is no wait, and a cap is read at
    // once: its first step goes out, the next one waits.
    SendThrottle throttle;
    MaxBaud = 0;
    QCOMPARE(throttle.admit(1 << 20), size_t(1 << 20));
    MaxBaud = 1;
    QCOMPARE(throttle.admit(1 << 20), size_t(128));
    int asked = 0;
    QCOMPARE(throttle.admit(1 << 20, [&asked](Clock::time_point) {
        ++asked;
        return false;
    }),
             size_t(0));
    QCOMPARE(asked, 1);
}

QTEST_GUILESS_MAIN(TestSendThrottle)
#include "tst_sendthrottle.moc"
