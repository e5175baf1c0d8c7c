// SPDX-License-Identifier: GPL-3.0-or-later

// A long stored history is read while the window starts and its rows come in
// by the event loop: rows of this run stay after them, and the clearing, the
// export and the close take them first, so nothing is lost and nothing
// written twice.

#include "storage/historyjournal.h"
#include "support/dialoganswerer.h"
#include "support/mainformfixture.h"
#include "support/testfiles.h"

#include <QFileDialog>
#include <QTemporaryDir>

namespace {

// Long enough to be read after the window is shown: more than a megabyte.
constexpr int StoredRows = 9000;

QByteArray storedHistory()
{
    QByteArray text;
    for (int i = 0; i < StoredRows; ++i)
        text += QStringLiteral("\"1.1.2025 10:%1:%2\",\"/home/eva/Fotky/IMG_%3.jpg\","
                               "\"http://127.0.0.1:9/soubory/%3-1a2b3c4d/IMG_%3.jpg\",\"v pořádku\"\r\n")
                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .toUtf8();
    return text;
}

enum class Step { Nothing, RowSent, Cleared, Exported };

} // namespace

Q_DECLARE_METATYPE(Step)

class TestHistoryLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(fixture.setUpProgramFolder()); }
    void cleanup() { fixture.stop(); }

    void storedRowsComeFirst_data();
    void storedRowsComeFirst();

private:
    MainFormFixture fixture;
};

void TestHistoryLoad::storedRowsComeFirst_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("waitForTheRows"); // else the window closes at once
    QTest::newRow("nothing, rows in") << Step::Nothing << true;
    QTest::newRow("nothing, closed at once") << Step::Nothing << false;
    QTest::newRow("a row sent, rows in") << Step::RowSent << true;
    QTest::newRow("a row sent, closed at once") << Step::RowSent << false;
    QTest::newRow("cleared, rows in") << Step::Cleared << true;
    QTest::newRow("cleared, closed at once") << Step::Cleared << false;
    // The export writes every stored row, also those not yet shown.
    QTest::newRow("exported, closed at once") << Step::Exported << false;
}

void TestHistoryLoad::storedRowsComeFirst()
{
    QFETCH(Step, step);
    QFETCH(bool, waitForTheRows);
    const QByteArray stored = storedHistory();
    QVERIFY(stored.size() > (1 << 20));
    QVERIFY(fixture.create({{QStringLiteral("log.dat"), stored}}));
    // No event has been handled, so none of the stored rows is in yet.
    HistoryModel *history = fixture.historyModel();
    QCOMPARE(history->count(), 0);

    // A row of this run, with the reason of its failure.
    const THistoryRow sent = HistoryRowOf(QStringLiteral("2.1.2025 8:00:00"), QStringLiteral("/tmp/new.jpg"), QString(),
                                          QStringLiteral("chyba přenosu"));
    const QString reason = QStringLiteral("Spojení odmítnuto");
    QByteArray expected = stored;
    int expectedRows = StoredRows;
    if (step == Step::RowSent) {
        // Stored as it ends, then shown, as the worker's rows are.
        QVERIFY(!AppendHistoryRows(fixture.programFile(QStringLiteral("log.dat")), {sent}));
        history->append(sent, reason);
        expected += "\"2.1.2025 8:00:00\",\"/tmp/new.jpg\",\"\",\"chyba přenosu\"\r\n";
        ++expectedRows;
    } else if (step == Step::Cleared) {
        fixture.showHistoryPage();
        DialogAnswerer answers;
        answers.thenClick(QMessageBox::Yes);
        fixture.action("ActionClearHistory")->trigger();
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(history->count(), 0);
        // Stored at once, not only at the close.
        QCOMPARE(FileContents(fixture.programFile(QStringLiteral("log.dat"))), QByteArray());
        expected.clear();
        expectedRows = 0;
    } else if (step == Step::Exported) {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("h.csv"));
        DialogAnswerer answers;
        answers.then([dir = folder.path()](QDialog *dialog) {
            auto *save = qobject_cast<QFileDialog *>(dialog);
            save->setDirectory(dir);
            save->selectFile(QStringLiteral("h.csv"));
            static_cast<QDialog *>(save)->accept();
        });
        fixture.action("ActionExportovatZaznam")->trigger();
        QCOMPARE(answers.shown.size(), 1);
        const QByteArray exported = FileContents(path);
        // The header, then one record per stored row.
        QCOMPARE(exported.count("\r\n"), StoredRows + 1);
        QVERIFY(exported.endsWith("IMG_08999.jpg,v pořádku\r\n"));
    }

    if (waitForTheRows) {
        if (expectedRows > 0)
            QTRY_COMPARE(history->count(), expectedRows);
        else
            QTest::qWait(200); // time enough for rows that should not come
        QCOMPARE(history->count(), expectedRows);
        QCOMPARE(int(HistoryCount), expectedRows);
        if (expectedRows > 0) {
            QCOMPARE(history->row(0).File, QStringLiteral("/home/eva/Fotky/IMG_00000.jpg"));
            QCOMPARE(history->row(StoredRows - 1).File, QStringLiteral("/home/eva/Fotky/IMG_08999.jpg"));
        }
        if (step == Step::RowSent) {
            QCOMPARE(history->row(StoredRows).File, sent.File);
            QCOMPARE(history->reason(StoredRows), reason);
            QCOMPARE(history->reason(0), QString());
        }
    }

    QVERIFY(fixture.form->close());
    QCOMPARE(FileContents(fixture.programFile(QStringLiteral("log.dat"))), expected);
}

QTEST_MAIN(TestHistoryLoad)
#include "tst_historyload.moc"
