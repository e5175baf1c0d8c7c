// SPDX-License-Identifier: GPL-3.0-or-later

// When a failed exchange is tried again and after how long, and how a run
// of attempts counts its retries while the network comes and goes.

#include "upload/retrypolicy.h"

#include <QTest>

#include <deque>

using std::chrono::milliseconds;
using std::chrono::seconds;

Q_DECLARE_METATYPE(FailureKind)

namespace {

Failure failure(FailureKind kind, long status = 0, int retryAfter = 0)
{
    Failure f{kind, status, {}};
    f.retryAfter = seconds(retryAfter);
    return f;
}

// The waits as a test scripts them: the network's state before each look,
// and a wait that may be broken off.
class ScriptedWaits : public IRetryWaits
{
public:
    bool NetworkGone() const override { return gone; }
    bool WaitForNetwork() override
    {
        ++networkWaits;
        gone = false;
        return true;
    }
    bool WaitBeforeRetry(milliseconds wait, int retry, int retries, const Failure &) override
    {
        waits.push_back(wait);
        shown.push_back(QStringLiteral("%1/%2").arg(retry).arg(retries));
        return !breakOffAtWait;
    }
    bool WaitBeforeResultPage(milliseconds wait) override
    {
        waits.push_back(wait);
        shown.push_back(QStringLiteral("page"));
        return !breakOffAtWait;
    }

    bool gone = false;
    bool breakOffAtWait = false;
    int networkWaits = 0;
    std::vector<milliseconds> waits;
    QStringList shown;
};

} // namespace

class TestRetryPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatIsRetried_data();
    void whatIsRetried();
    void waits_data();
    void waits();
    void setting_data();
    void setting();
    void runCountsItsAttempts();
    void networkGoneDoesNotCount();
    void brokenOffWait();
    void unreachedHandedBack();
};

void TestRetryPolicy::whatIsRetried_data()
{
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<long>("status");
    QTest::addColumn<bool>("resultPage");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<bool>("pageAgain"); // whether the result page is asked for again after it

    QTest::newRow("refused") << FailureKind::ConnectionRefused << 0L << false << true << true;
    QTest::newRow("no such host") << FailureKind::HostNotFound << 0L << false << true << true;
    QTest::newRow("dropped") << FailureKind::ConnectionLost << 0L << false << true << true;
    QTest::newRow("timed out") << FailureKind::TimedOut << 0L << false << true << true;
    QTest::newRow("no redirect") << FailureKind::NoRedirect << 200L << false << true << false;
    QTest::newRow("408") << FailureKind::ErrorStatus << 408L << false << true << true;
    QTest::newRow("429") << FailureKind::ErrorStatus << 429L << false << true << true;
    QTest::newRow("500") << FailureKind::ErrorStatus << 500L << false << true << true;
    QTest::newRow("599") << FailureKind::ErrorStatus << 599L << false << true << true;
    QTest::newRow("404") << FailureKind::ErrorStatus << 404L << false << false << false;
    QTest::newRow("413") << FailureKind::ErrorStatus << 413L << false << false << false;
    QTest::newRow("proxy credentials") << FailureKind::ProxyRefused << 407L << false << false << false;
    QTest::newRow("file unreadable") << FailureKind::FileUnreadable << 0L << false << false << false;
    QTest::newRow("not a regular file") << FailureKind::NotRegularFile << 0L << false << false << false;
    QTest::newRow("stopped") << FailureKind::BrokenOff << 0L << false << false << false;
    QTest::newRow("service refused") << FailureKind::ServiceRefused << 200L << false << false << false;
    // The service has the file once its result page was asked for.
    QTest::newRow("result page 503") << FailureKind::ErrorStatus << 503L << true << false << true;
    QTest::newRow("result page dropped") << FailureKind::ConnectionLost << 0L << true << false << true;
}

void TestRetryPolicy::whatIsRetried()
{
    QFETCH(FailureKind, kind);
    QFETCH(long, status);
    QFETCH(bool, resultPage);
    QFETCH(bool, retried);
    QFETCH(bool, pageAgain);
    Failure f = failure(kind, status);
    f.resultPage = resultPage;
    QCOMPARE(RetryPolicy::MayPass(f), retried);
    // The page, never the file, is what is asked for again once the service has it.
    QCOMPARE(RetryPolicy::ResultPageMayPass(f), pageAgain);
}

void TestRetryPolicy::waits_data()
{
    QTest::addColumn<int>("retry");
    QTest::addColumn<long>("status");
    QTest::addColumn<int>("retryAfter");
    QTest::addColumn<qint64>("seconds");

    QTest::newRow("first") << 1 << 0L << 0 << qint64(2);
    QTest::newRow("second") << 2 << 0L << 0 << qint64(10);
    QTest::newRow("third") << 3 << 0L << 0 << qint64(30);
    QTest::newRow("fourth") << 4 << 0L << 0 << qint64(60);
    QTest::newRow("twentieth") << 20 << 0L << 0 << qint64(60);
    QTest::newRow("503 asks for 45 s") << 1 << 503L << 45 << qint64(45);
    QTest::newRow("429 asks for 1 s") << 3 << 429L << 1 << qint64(1);
    QTest::newRow("asked for more than 10 min") << 1 << 503L << 86400 << qint64(600);
    // Only a 429 or a 503 is heeded.
    QTest::newRow("500 with Retry-After") << 1 << 500L << 45 << qint64(2);
}

void TestRetryPolicy::waits()
{
    QFETCH(int, retry);
    QFETCH(long, status);
    QFETCH(int, retryAfter);
    QFETCH(qint64, seconds);
    const RetryPolicy policy(20);
    const Failure last = failure(FailureKind::ErrorStatus, status, retryAfter);
    QCOMPARE(policy.waitBefore(retry, last).count(), milliseconds(std::chrono::seconds(seconds)).count());
}

void TestRetryPolicy::setting_data()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("used");
    QTest::newRow("0") << 0LL << 0;
    QTest::newRow("3") << 3LL << 3;
    QTest::newRow("20") << 20LL << 20;
    QTest::newRow("21") << 21LL << 3;
    QTest::newRow("-1") << -1LL << 3;
    QTest::newRow("huge") << (1LL << 40) << 3;
}

void TestRetryPolicy::setting()
{
    QFETCH(qlonglong, value);
    QFETCH(int, used);
    QCOMPARE(RetryPolicy::FromSetting(value), used);
}

// Two failures and a success: three attempts, two retries, each wait the
// schedule's; a failure that never passes uses up every retry.
void TestRetryPolicy::runCountsItsAttempts()
{
    const RetryPolicy policy(3);
    ScriptedWaits waits;
    std::deque<Failure> outcomes{failure(FailureKind::ConnectionLost), failure(FailureKind::ErrorStatus, 503), {}};
    RetriedRun run = RunWithRetries(policy, waits, [&] {
        const Failure next = outcomes.front();
        outcomes.pop_front();
        return next;
    });
    QCOMPARE(run.attempts, 3);
    QCOMPARE(run.retriesUsed, 2);
    QVERIFY(!run.failure);
    QVERIFY(!run.waitBrokenOff);
    QCOMPARE(waits.waits, (std::vector<milliseconds>{seconds(2), seconds(10)}));
    QCOMPARE(waits.shown, (QStringList{"1/3", "2/3"}));

    ScriptedWaits always;
    run = RunWithRetries(policy, always, [] { return failure(FailureKind::NoRedirect, 200); });
    QCOMPARE(run.attempts, 4);
    QCOMPARE(run.retriesUsed, 3);
    QCOMPARE(run.failure.kind, FailureKind::NoRedirect);
    QCOMPARE(always.shown, (QStringList{"1/3", "2/3", "3/3"}));

    // What no retry cures ends at the first attempt.
    ScriptedWaits none;
    run = RunWithRetries(policy, none, [] { return failure(FailureKind::ErrorStatus, 404); });
    QCOMPARE(run.attempts, 1);
    QCOMPARE(run.retriesUsed, 0);
    QVERIFY(none.waits.empty());
}

// A failure while the network is reported gone uses up no retry: the run
// waits for the network and tries again.
void TestRetryPolicy::networkGoneDoesNotCount()
{
    const RetryPolicy policy(1);
    ScriptedWaits waits;
    waits.gone = true;
    int calls = 0;
    const RetriedRun run = RunWithRetries(policy, waits, [&] {
        ++calls;
        // The network goes again while the second attempt runs.
        if (calls == 2)
            waits.gone = true;
        return calls < 3 ? failure(FailureKind::CannotConnect) : Failure{};
    });
    QVERIFY(!run.failure);
    QCOMPARE(run.attempts, 3);
    QCOMPARE(run.retriesUsed, 1);
    QCOMPARE(waits.networkWaits, 2);
    QCOMPARE(waits.shown, QStringList{"1/1"});
}

void TestRetryPolicy::brokenOffWait()
{
    ScriptedWaits waits;
    waits.breakOffAtWait = true;
    int calls = 0;
    const RetriedRun run = RunWithRetries(RetryPolicy(3), waits, [&] {
        ++calls;
        return failure(FailureKind::TimedOut);
    });
    QCOMPARE(calls, 1);
    QVERIFY(run.waitBrokenOff);
    QCOMPARE(run.failure.kind, FailureKind::TimedOut);
}

// A caller that waits outages out gets the run back at the first attempt
// that could not reach the service, uncounted; one that began with retries
// used goes on counting from there.
void TestRetryPolicy::unreachedHandedBack()
{
    ScriptedWaits waits;
    std::deque<Failure> failures{failure(FailureKind::ConnectionLost), failure(FailureKind::ConnectionRefused)};
    RetriedRun run = RunWithRetries(
        RetryPolicy(3),
        waits,
        [&] {
            Failure next = failures.front();
            failures.pop_front();
            return next;
        },
        {1, true});
    QVERIFY(run.unreached);
    QCOMPARE(run.attempts, 2);
    QCOMPARE(run.retriesUsed, 2); // the one before and the dropped connection; not the refusal
    QCOMPARE(run.failure.kind, FailureKind::ConnectionRefused);

    // Without the caller's wait, a refusal is a retry like any other.
    int tries = 0;
    run = RunWithRetries(RetryPolicy(2), waits, [&] {
        ++tries;
        return failure(FailureKind::ConnectionRefused);
    });
    QVERIFY(!run.unreached);
    QCOMPARE(tries, 3);
    QCOMPARE(run.retriesUsed, 2);
}

QTEST_GUILESS_MAIN(TestRetryPolicy)
#include "tst_retrypolicy.moc"
