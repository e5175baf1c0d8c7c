// SPDX-License-Identifier: GPL-3.0-or-later

// The texts of the status panels and the progress bar's units, from the
// counts of a transfer.

#include "cli/terminaloutput.h"
#include "upload/transferprogress.h"
#include "upload/transferstatus.h"

#include <QLocale>
#include <QTest>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Feeds fixed counts to the functions that fill and word the status panels, scale the bar and sum
// up the queue, and compares the exact texts or numbers that come out. ShowProgress, ShowPhaseEnd
// and ShowIdle change a StatusPanelState, and PanelText then words it by panel number: 0
// connection, 1 speed, 2 share, 3 time left. Separators come from the process-wide default locale,
// so a test that depends on them sets it before asking for a text. One test uses no fixed table of
// counts but races a writer thread against a reader of TransferProgress.
constexpr int64_t GiB = 1024LL * 1024 * 1024;

// The panels as they were before the event.
StatusPanelState before(const QString &state)
{
    StatusPanelState panels;
    panels.Connected = true;
    // The rows' word "idle" matches neither branch and leaves fresh panels that are merely
    // connected. A new state word needs a branch of its own, or it behaves like "idle".
    if (state == QLatin1String("phase ended"))
        ShowPhaseEnd(panels);
    if (state == QLatin1String("shown")) {
        // What an earlier event of the same phase left.
        panels.SpeedKiB = 7.4;
        panels.SharePercent = 3;
        panels.TimeShown = StatusPanelState::Time::Remaining;
        panels.RemainingMs = 4000;
    }
    return panels;
}

} // namespace

class TestTransferStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every data row, also after a failed one, so a locale set by one row
    // cannot change the separators in the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void progressTexts_data();
    void progressTexts();
    void endAndIdleTexts();
    void waitTexts_data();
    void waitTexts();
    void progressLineFitsTheTerminal_data();
    void progressLineFitsTheTerminal();
    void timeSeparatorOfTheLocale_data();
    void timeSeparatorOfTheLocale();
    void barUnits_data();
    void barUnits();
    void countsReadAsOneWhole();
    void queueTotalsTexts_data();
    void queueTotalsTexts();
    void queueRemainingTime_data();
    void queueRemainingTime();
};

// The expected figures follow from the three counts: speed is bytesSent / 1024 / seconds, the
// share is bytesSent * 100 / fileSize, and the time left is (fileSize - bytesSent) at the average
// speed since the start. A new row can be worked out the same way.
void TestTransferStatus::progressTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("state");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<qint64>("bytesSent");
    QTest::addColumn<qint64>("elapsedUs");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("remaining");

    // Within the first second only the share changes.
    QTest::newRow("first second after a phase end")
        << "C" << "phase ended" << qint64(1000000) << qint64(250000) << qint64(500000) << "Rychlost:"
        << "Přeneseno:    25%" << "Do konce: ukončuji přenos";
    // Starts from 7.4 kB/s, 3% and 4 s. At 0.999 s only the share moves, from 3% to 25%; the speed
    // and the time keep the older figures instead of being blanked.
    QTest::newRow("first second keeps the figures shown")
        << "C" << "shown" << qint64(1000000) << qint64(250000) << qint64(999000) << "Rychlost: 7.4 kB/s"
        << "Přeneseno:    25%" << "Do konce: 00:00:04.000";
    // The limit is strict: speed and time need more than 1000000 µs. The one byte sent already
    // gives a share, cut to 0%.
    QTest::newRow("exactly one second does not count")
        << "C" << "idle" << qint64(1000000) << qint64(1) << qint64(1000000) << "Rychlost:" << "Přeneseno:     0%"
        << "Do konce:";
    // 1 MiB of 4 MiB in 2 s: 512 kB/s, the rest at that speed takes 6 s.
    QTest::newRow("after the first second")
        << "C" << "phase ended" << qint64(4194304) << qint64(1048576) << qint64(2000000) << "Rychlost: 512.0 kB/s"
        << "Přeneseno:    25%" << "Do konce: 00:00:06.000";
    QTest::newRow("the user's decimal and time separators")
        << "fi_FI" << "idle" << qint64(4194304) << qint64(1048576) << qint64(2000000) << "Rychlost: 512,0 kB/s"
        << "Přeneseno:    25%" << "Do konce: 00.00.06.000";
    // 1024 bytes in 1.5 s are 682.7 B/s, shown as 0,7 kB/s. The other 1976 bytes take 2894.5 ms at
    // the unrounded speed, hence 2.895. The decimal comma applies to the speed only; the
    // milliseconds keep their point.
    QTest::newRow("Czech separators")
        << "cs_CZ" << "idle" << qint64(3000) << qint64(1024) << qint64(1500000) << "Rychlost: 0,7 kB/s"
        << "Přeneseno:    34%" << "Do konce: 00:00:02.895";
    // The share is cut toward zero, never rounded up.
    QTest::newRow("share cut toward zero")
        << "C" << "idle" << qint64(1000) << qint64(999) << qint64(100000) << "Rychlost:" << "Přeneseno:    99%"
        << "Do konce:";
    // The form's framing is counted too: past 100, and the time without its sign.
    QTest::newRow("a small file ends well above 100")
        << "C" << "idle" << qint64(300) << qint64(612) << qint64(1200000) << "Rychlost: 0.5 kB/s"
        << "Přeneseno:   204%" << "Do konce: 00:00:00.612";
    // Remaining 1.0004 s and 1.0006 s: to the nearest millisecond.
    QTest::newRow("rounded down to the millisecond")
        << "C" << "idle" << qint64(20000) << qint64(10000) << qint64(1000400) << "Rychlost: 9.8 kB/s"
        << "Přeneseno:    50%" << "Do konce: 00:00:01.000";
    // Half the file is out, so the time left equals the time elapsed, 1000.6 ms, and becomes 1001.
    QTest::newRow("rounded up to the millisecond")
        << "C" << "idle" << qint64(20000) << qint64(10000) << qint64(1000600) << "Rychlost: 9.8 kB/s"
        << "Přeneseno:    50%" << "Do konce: 00:00:01.001";
    // 25 hours left: the whole day is dropped.
    QTest::newRow("more than a day left shows the hours beyond it")
        << "C" << "idle" << qint64(25 * 3600 + 2) << qint64(2) << qint64(2000000) << "Rychlost: 0.0 kB/s"
        << "Přeneseno:     0%" << "Do konce: 01:00:00.000";
    // Counts past 2 GiB.
    QTest::newRow("files of 2 GiB and more")
        << "C" << "idle" << qint64(5 * GiB) << qint64(3 * GiB) << qint64(6000000) << "Rychlost: 524288.0 kB/s"
        << "Přeneseno:    60%" << "Do konce: 00:00:04.000";
    // No file shown, or nothing moved: nothing changes, and nothing is divided by 0.
    QTest::newRow("no file shown") << "C" << "phase ended" << qint64(0) << qint64(5000) << qint64(3000000)
                                   << "Rychlost:" << "Přeneseno:" << "Do konce: ukončuji přenos";
    // Unlike the row with one byte sent, which shows 0%, the share stays a bare label here,
    // although 3 s have passed.
    QTest::newRow("no byte moved yet") << "C" << "idle" << qint64(5000) << qint64(0) << qint64(3000000)
                                       << "Rychlost:" << "Přeneseno:" << "Do konce:";
}

void TestTransferStatus::progressTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, state);
    QFETCH(qint64, fileSize);
    QFETCH(qint64, bytesSent);
    QFETCH(qint64, elapsedUs);
    QFETCH(QString, speed);
    QFETCH(QString, share);
    QFETCH(QString, remaining);
    QLocale::setDefault(QLocale(locale));

    // Every starting state is connected, which is why panel 0 must still read the same after the
    // progress.
    StatusPanelState panels = before(state);
    ShowProgress(panels, fileSize, bytesSent, std::chrono::microseconds(elapsedUs));
    QCOMPARE(PanelText(panels, 1), speed);
    QCOMPARE(PanelText(panels, 2), share);
    QCOMPARE(PanelText(panels, 3), remaining);
    // The connection panel is not the progress's.
    QCOMPARE(PanelText(panels, 0), QStringLiteral("Připojen"));
}

// One state is carried through the whole test, so the order of the calls matters. It is never
// marked connected, and panel 0 has to stay at "Odpojen" from start to end.
void TestTransferStatus::endAndIdleTexts()
{
    StatusPanelState panels;
    QCOMPARE(PanelText(panels, 0), QStringLiteral("Odpojen"));
    ShowProgress(panels, 1000, 900, 3s);
    QCOMPARE(PanelText(panels, 2), QStringLiteral("Přeneseno:    90%"));

    ShowPhaseEnd(panels);
    QCOMPARE(PanelText(panels, 1), QStringLiteral("Rychlost:"));
    QCOMPARE(PanelText(panels, 2), QStringLiteral("Přeneseno:"));
    QCOMPARE(PanelText(panels, 3), QStringLiteral("Do konce: ukončuji přenos"));

    // Puts figures back first. Without this ShowIdle would meet panels that ShowPhaseEnd had
    // already cleared, and its own clearing of speed and share would go unproved.
    ShowProgress(panels, 1000, 900, 3s);
    ShowIdle(panels);
    QCOMPARE(PanelText(panels, 1), QStringLiteral("Rychlost:"));
    QCOMPARE(PanelText(panels, 2), QStringLiteral("Přeneseno:"));
    QCOMPARE(PanelText(panels, 3), QStringLiteral("Do konce:"));
    QCOMPARE(PanelText(panels, 0), QStringLiteral("Odpojen"));
}

void TestTransferStatus::waitTexts_data()
{
    QTest::addColumn<int>("wait");
    QTest::addColumn<QString>("panel0");
    QTest::addColumn<QString>("panel3");
    QTest::addColumn<QString>("waitText");

    // What the phase end leaves in panel 3. Only the wait for an answer replaces it, with a bare
    // label.
    const QString ending = QStringLiteral("Do konce: ukončuji přenos");
    QTest::newRow("none") << int(StatusPanelState::Wait::None) << "Připojen" << ending << "";
    QTest::newRow("retry") << int(StatusPanelState::Wait::Retry) << "Připojen" << ending << "Nový pokus za 8 s (2/3)";
    QTest::newRow("network") << int(StatusPanelState::Wait::Network) << "Připojen" << ending
                             << "Čekám na připojení k síti";
    // The file is out and the service works on it: nothing is being ended,
    // and the connection is not what matters.
    QTest::newRow("answer") << int(StatusPanelState::Wait::Answer) << "Čekám na odpověď služby…" << "Do konce:"
                            << "Čekám na odpověď služby…";
    QTest::newRow("result page") << int(StatusPanelState::Wait::ResultPage) << "Připojen" << ending
                                 << "Stránka s výsledkem: nový pokus za 8 s";
}

// What the worker waits for, after the body's phase has ended.
void TestTransferStatus::waitTexts()
{
    QFETCH(int, wait);
    QFETCH(QString, panel0);
    QFETCH(QString, panel3);
    QFETCH(QString, waitText);
    StatusPanelState panels = before(QStringLiteral("phase ended"));
    panels.WaitShown = StatusPanelState::Wait(wait);
    // The same numbers are set for every row, so the table also shows which texts use them: the
    // retry shows the seconds and 2/3, the result page the seconds only, and the others neither.
    panels.RetrySeconds = 8;
    panels.Retry = 2;
    panels.Retries = 3;
    QCOMPARE(PanelText(panels, 0), panel0);
    QCOMPARE(PanelText(panels, 3), panel3);
    QCOMPARE(WaitText(panels), waitText);
}

void TestTransferStatus::progressLineFitsTheTerminal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("room");
    QTest::addColumn<QString>("line");

    // 24 characters long. With the two spaces that follow a name it takes 26, and the rooms below
    // are chosen around that: 40 leaves 14 for the name, which "fotogra…ha.jpg" fills exactly, and
    // 28 leaves only 2, so the name and the spaces go.
    const QString wait = QStringLiteral("Nový pokus za 10 s (1/3)");
    QTest::newRow("fits") << "a.bin" << wait << 79 << "a.bin  Nový pokus za 10 s (1/3)";
    // What is said stays whole; the name gives up its middle.
    QTest::newRow("long name") << "fotografie-z-dovolene-2026-cast-druha.jpg" << wait << 40
                               << "fotogra…ha.jpg  Nový pokus za 10 s (1/3)";
    QTest::newRow("no room for the name") << "fotografie.jpg" << wait << 28 << "Nový pokus za 10 s (1/3)";
    // The result has 11 characters in a room of 12: the cut falls after the space behind "pokus",
    // and that space is not kept before the ellipsis.
    QTest::newRow("not even for what is said") << "a.bin" << wait << 12 << "Nový pokus…";
    // With nothing said no room is set aside for the two spaces, and the shortened name takes all
    // 11 characters.
    QTest::newRow("nothing said") << "fotografie-z-dovolene.jpg" << "" << 11 << "fotog…e.jpg";
}

void TestTransferStatus::progressLineFitsTheTerminal()
{
    QFETCH(QString, name);
    QFETCH(QString, said);
    QFETCH(int, room);
    QFETCH(QString, line);
    const QString fitted = FittedProgressLine(name, said, room);
    QCOMPARE(fitted, line);
    // Catches a row whose expected line is itself too long. The size counts UTF-16 units; the
    // accented letters and the ellipsis used here are one unit each.
    QVERIFY(fitted.size() <= room);
}

void TestTransferStatus::timeSeparatorOfTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("separator");
    QTest::newRow("C") << "C" << ":";
    QTest::newRow("Czech") << "cs_CZ" << ":";
    QTest::newRow("Finnish") << "fi_FI" << ".";
    QTest::newRow("Danish") << "da_DK" << ".";
    // Words between the fields are no separator.
    QTest::newRow("Canadian French") << "fr_CA" << ":";
}

void TestTransferStatus::timeSeparatorOfTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, separator);
    // LocaleTimeSeparator and RemainingTimeText take no locale, so the default has to be in place
    // before either is called.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(LocaleTimeSeparator(), separator);
    // 3723004 ms are 1 h, 2 min, 3 s and 4 ms. Only the separators between the fields follow the
    // locale; the point before the milliseconds stays, also for Finnish and Danish, which write a
    // decimal comma.
    QCOMPARE(RemainingTimeText(3723004), QStringList({"01", "02", "03.004"}).join(separator));
}

void TestTransferStatus::barUnits_data()
{
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("unitsMaximum");
    QTest::addColumn<int>("unitsValue");
    QTest::newRow("small") << qint64(1000) << qint64(250) << 1000 << 250;
    // A maximum of 0 becomes 1 with the value 0, so the bar gets an empty range of one unit and
    // not a range of zero.
    QTest::newRow("an answer of unknown length") << qint64(0) << qint64(0) << 1 << 0;
    // The position is held at the maximum: 180 of 100 gives a full bar of 100.
    QTest::newRow("past an announced size") << qint64(100) << qint64(180) << 100 << 100;
    // The largest size that still passes unscaled; one byte more would not fit the int units.
    QTest::newRow("just within int") << qint64(INT_MAX) << qint64(INT_MAX) << INT_MAX << INT_MAX;
    // 5 GiB is 5368709120. Halved once it is 2684354560, still above INT_MAX, so two shifts are
    // needed, giving 1342177280. The position is shifted by the same two bits to 671088640, which
    // keeps the bar at one half.
    QTest::newRow("5 GiB, half way") << qint64(5 * GiB) << qint64(5 * GiB / 2) << int(5 * GiB >> 2)
                                     << int(5 * GiB / 2 >> 2);
}

void TestTransferStatus::barUnits()
{
    QFETCH(qint64, maximum);
    QFETCH(qint64, position);
    QFETCH(int, unitsMaximum);
    QFETCH(int, unitsValue);
    const BarUnits units = ToBarUnits(maximum, position);
    QCOMPARE(units.Maximum, unitsMaximum);
    QCOMPARE(units.Value, unitsValue);
}

void TestTransferStatus::countsReadAsOneWhole()
{
    // A reader racing the writer sees each phase's counts together: the
    // position never belongs to another phase than the announced size.
    TransferProgress progress;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Each phase has numbers of its own: size 1000 with position 999, then 2000 with 1999, and
        // so on. A position of 999 next to a size of 2000 therefore betrays a torn read.
        for (int64_t phase = 1; phase <= 20000; ++phase) {
            progress.Begin(phase * 1000);
            progress.Progress(phase * 1000 - 1);
            progress.End();
        }
        done = true;
    });
    // Mismatches are counted, not checked on the spot: a failing QCOMPARE returns from the
    // function, and destroying the still joinable thread would end the whole program.
    int mixed = 0;
    int reads = 0;
    while (!done) {
        const TransferProgress::Snapshot s = progress.Read();
        ++reads;
        // Zero bytes are allowed because the reader may come between Begin and Progress. Otherwise
        // the bytes must be one less than the maximum announced for the same phase.
        if (s.PhaseActive && s.BytesSent != 0 && s.BytesSent != s.BarMaximum - 1)
            ++mixed;
        // Outside a phase, before the first Begin or after an End, the size and the position must
        // both be zero.
        if (!s.PhaseActive && (s.FileSize != 0 || s.BarPosition != 0))
            ++mixed;
    }
    // Has to come before the first check, since any of them may leave the function.
    writer.join();
    QCOMPARE(mixed, 0);
    // If the writer finished before the loop first looked at the flag, there were no reads, and
    // zero mismatches would prove nothing.
    QVERIFY(reads > 0);
    const TransferProgress::Snapshot last = progress.Read();
    QCOMPARE(last.PhaseEnds, quint64(20000));
    QVERIFY(!last.PhaseActive);

    // One notice until the reader has taken it.
    QVERIFY(progress.MarkChanged());
    // MarkChanged tells whether this call raised the notice: false while one is waiting, true
    // again once TakeChanged has cleared it. The first true also shows that the 20000 phases left
    // no notice waiting.
    QVERIFY(!progress.MarkChanged());
    QVERIFY(progress.TakeChanged());
    QVERIFY(!progress.HasChanged());
    QVERIFY(progress.MarkChanged());
}

void TestTransferStatus::queueTotalsTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("files");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<qint64>("remainingMs"); // -1: not known
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "C" << 0 << quint64(0) << qint64(-1) << "Fronta je prázdná";
    // A count of 0 decides the text by itself; a known time of 0 adds nothing to it.
    QTest::newRow("empty while sending") << "C" << 0 << quint64(0) << qint64(0) << "Fronta je prázdná";
    // Sizes have at most two decimals and no trailing zeros: 1536 bytes read 1.5 KiB, and 1024
    // read 1 KiB.
    QTest::newRow("one file") << "C" << 1 << quint64(1536) << qint64(-1) << "Ve frontě 1 soubor, 1.5 KiB";
    QTest::newRow("two files") << "C" << 2 << quint64(10) << qint64(-1) << "Ve frontě 2 soubory, 10 B";
    QTest::newRow("four files") << "C" << 4 << quint64(10) << qint64(-1) << "Ve frontě 4 soubory, 10 B";
    QTest::newRow("five files") << "C" << 5 << quint64(10) << qint64(-1) << "Ve frontě 5 souborů, 10 B";
    // Czech has one form for 1, another for 2 to 4 and a third from 5 on. The whole number
    // decides, not its last digit, so 22 takes the same form as 5.
    QTest::newRow("twenty-two files") << "C" << 22 << quint64(10) << qint64(-1) << "Ve frontě 22 souborů, 10 B";
    QTest::newRow("forty files, 12.4 GiB")
        << "cs_CZ" << 40 << quint64(13314398618) << qint64(-1) << "Ve frontě 40 souborů, 12,4 GiB";
    // The escape takes exactly four hex digits, so the text is 100, a no-break space and 000.
    // 100000 bytes are 97.656 KiB, rounded to 97,66.
    QTest::newRow("the count grouped as the locale does")
        << "cs_CZ" << 100000 << quint64(100000) << qint64(-1) << "Ve frontě 100\u00a0000 souborů, 97,66 KiB";
    QTest::newRow("grouped in English") << "en_US" << 48213 << quint64(1) << qint64(-1)
                                        << "Ve frontě 48,213 souborů, 1 B";
    // 6730000 ms are 6730 s: 1 h, 52 min and 10 s. The queue's time is shown without milliseconds.
    QTest::newRow("with the whole queue's time")
        << "C" << 40 << quint64(1024) << qint64(6730000) << "Ve frontě 40 souborů, 1 KiB, celkem zbývá 01:52:10";
    QTest::newRow("a started second counts whole")
        << "C" << 1 << quint64(1) << qint64(1) << "Ve frontě 1 soubor, 1 B, celkem zbývá 00:00:01";
    // 59999 ms are rounded up to 60 s before the fields are split, so the result carries into the
    // minutes and never reads 00:00:60.
    QTest::newRow("two files, time") << "C" << 3 << quint64(1) << qint64(59999)
                                     << "Ve frontě 3 soubory, 1 B, celkem zbývá 00:01:00";
    // The hours run on past 24 here, unlike the time in panel 3, which drops whole days.
    QTest::newRow("more than four days") << "C" << 9 << quint64(1) << qint64(100LL * 3600000 + 1000)
                                         << "Ve frontě 9 souborů, 1 B, celkem zbývá 100:00:01";
    // Zero is a known time and is shown; only a missing value leaves the time out.
    QTest::newRow("done: nothing left") << "C" << 1 << quint64(5) << qint64(0)
                                        << "Ve frontě 1 soubor, 5 B, celkem zbývá 00:00:00";
}

void TestTransferStatus::queueTotalsTexts()
{
    QFETCH(QString, locale);
    QFETCH(int, files);
    QFETCH(quint64, bytes);
    QFETCH(qint64, remainingMs);
    QFETCH(QString, expected);
    QLocale::setDefault(QLocale(locale));
    // The column holds a plain number, so -1 stands in the table for a time that is not known and
    // is turned into an empty optional here.
    const std::optional<int64_t> remaining = remainingMs < 0 ? std::nullopt : std::optional<int64_t>(remainingMs);
    QCOMPARE(QueueTotalsText(files, bytes, remaining), expected);
}

// The expected time is (queueBytes - sentOfFirst) / bytesPerSecond in milliseconds, rounded up.
// There is no value when the speed is not above zero.
void TestTransferStatus::queueRemainingTime_data()
{
    QTest::addColumn<quint64>("queueBytes");
    QTest::addColumn<quint64>("sentOfFirst");
    QTest::addColumn<double>("bytesPerSecond");
    QTest::addColumn<qint64>("expected"); // -1: none
    QTest::newRow("no speed yet") << quint64(1000) << quint64(0) << 0.0 << qint64(-1);
    QTest::newRow("a speed below zero") << quint64(1000) << quint64(0) << -5.0 << qint64(-1);
    // Comparisons with NaN are false, so a test for speed <= 0 alone would let it through.
    QTest::newRow("not a number") << quint64(1000) << quint64(0) << std::nan("") << qint64(-1);
    QTest::newRow("nothing sent yet") << quint64(1000) << quint64(0) << 100.0 << qint64(10000);
    // Only the 750 bytes still to go count: 7.5 s at 100 B/s.
    QTest::newRow("the part of the first file that is out")
        << quint64(1000) << quint64(250) << 100.0 << qint64(7500);
    // 1000 / 3 is 333.3333 s, and the started millisecond counts whole.
    QTest::newRow("rounded up to the millisecond") << quint64(1000) << quint64(0) << 3.0 << qint64(333334);
    // The counts are unsigned, so a plain 100 - 500 would wrap to a huge number; the result has to
    // be 0 instead.
    QTest::newRow("more out than the queue holds") << quint64(100) << quint64(500) << 10.0 << qint64(0);
    QTest::newRow("12.5 GiB at 1 MiB/s") << quint64(13421772800) << quint64(0) << 1048576.0 << qint64(12800000);
    // One byte at this speed would take about 1e303 ms, far beyond int64_t, and converting such a
    // double is undefined. The result is capped at 9e15, which a double still holds exactly.
    QTest::newRow("years at a crawl stay in range")
        << quint64(1) << quint64(0) << 1e-300 << qint64(9000000000000000);
}

void TestTransferStatus::queueRemainingTime()
{
    QFETCH(quint64, queueBytes);
    QFETCH(quint64, sentOfFirst);
    QFETCH(double, bytesPerSecond);
    QFETCH(qint64, expected);
    const std::optional<int64_t> remaining = QueueRemainingMs(queueBytes, sentOfFirst, bytesPerSecond);
    QCOMPARE(remaining.value_or(-1), expected);
}

// An application object without a GUI is enough, because the panels and the bar are tested as
// plain state, texts and numbers.
QTEST_GUILESS_MAIN(TestTransferStatus)
#include "tst_transferstatus.moc"
