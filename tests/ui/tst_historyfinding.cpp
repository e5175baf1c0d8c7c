// SPDX-License-Identifier: GPL-3.0-or-later

// Finding things in the history through the real window: the filter bar,
// the history actions on the rows it leaves, sorting by the headers, and the
// export of what is shown, read back by Python's csv module.

#include "support/dialoganswerer.h"
#include "support/mainformfixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The rows as the grid shows them, cell by cell.
QList<QStringList> gridRows(const QTableView *grid)
{
    QList<QStringList> rows;
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells;
    }
    return rows;
}

// What Python's csv module reads from the file, as lists of fields.
QList<QStringList> readByPython(const QString &path)
{
    QProcess python;
    python.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        qWarning("python3: %s", python.readAllStandardError().constData());
        return {};
    }
    QList<QStringList> rows;
    for (const QJsonValue &record : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : record.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

} // namespace

class TestHistoryFinding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(fixture.setUpProgramFolder()); }
    void init()
    {
        QVERIFY(fixture.start());
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
    }
    void cleanup()
    {
        fixture.stop();
        scratch.reset();
    }

    void findOpensTheBarAndEscapeClearsIt();
    void resultChoiceWithText_data();
    void resultChoiceWithText();
    void historyActionsWorkOnTheRowsShown();
    void nothingMatchingKeepsTheEmptyRow();
    void headerClicksSortTheHistoryNotTheQueue();
    void exportWritesTheRowsShown();
    void exportAsksBeforeReplacingAndSaysWhyItFailed();

private:
    QLineEdit *filterText() const { return fixture.child<QLineEdit>("EditHistoryFilter"); }
    QComboBox *resultChoice() const { return fixture.child<QComboBox>("ComboHistoryResult"); }
    QWidget *filterBar() const { return fixture.child<QWidget>("HistoryFilterBar"); }
    QString shownText() const { return fixture.child<QLabel>("LabelHistoryShown")->text(); }
    HistoryViewModel &view() const { return HistoryViewOf(*fixture.form); }
    void select(int top, int bottom) const;
    QString copied() const;
    // Exports through the save dialog, answered with the path; what the boxes
    // said after the dialog.
    QStringList exportTo(const QString &path, QList<QMessageBox::StandardButton> answers = {}) const;

    MainFormFixture fixture;
    std::unique_ptr<QTemporaryDir> scratch;
};

void TestHistoryFinding::select(int top, int bottom) const
{
    QTableView *grid = fixture.history();
    MainFormFixture::setCurrentRow(grid, top);
    grid->selectionModel()->select(QItemSelection(grid->model()->index(top - 1, 0),
                                                  grid->model()->index(bottom - 1, 3)),
                                   QItemSelectionModel::ClearAndSelect);
}

QString TestHistoryFinding::copied() const
{
    QGuiApplication::clipboard()->setText(QStringLiteral("what was there"));
    QAction *copy = fixture.action("ActionCopyURL");
    if (!copy->isEnabled())
        return QStringLiteral("(disabled)");
    copy->trigger();
    return QGuiApplication::clipboard()->text();
}

QStringList TestHistoryFinding::exportTo(const QString &path, QList<QMessageBox::StandardButton> answers) const
{
    DialogAnswerer answerer;
    answerer.then([path](QDialog *dialog) {
        auto *save = qobject_cast<QFileDialog *>(dialog);
        if (!save || save->acceptMode() != QFileDialog::AcceptSave) {
            dialog->reject();
            return;
        }
        save->setDirectory(QFileInfo(path).absolutePath());
        save->selectFile(QFileInfo(path).fileName());
        static_cast<QDialog *>(save)->accept(); // as the Save button does
    });
    for (QMessageBox::StandardButton answer : answers)
        answerer.thenClick(answer);
    fixture.action("ActionExportovatZaznam")->trigger();
    QStringList boxes = answerer.shown;
    if (!boxes.isEmpty())
        boxes.removeFirst(); // the dialog's title
    if (answerer.unexpected)
        boxes << QStringLiteral("(unanswered)");
    return boxes;
}

void TestHistoryFinding::findOpensTheBarAndEscapeClearsIt()
{
    fixture.addHistory(QStringLiteral("uu-uuuuuuuu-u"));
    QVERIFY(!filterBar()->isVisible());
    QCOMPARE(fixture.pages()->currentIndex(), 0);

    // Ctrl+F from the queue page: the history page with the bar, the cursor in its text.
    QTest::keyClick(fixture.files(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(fixture.pages()->currentIndex(), 1);
    QVERIFY(filterBar()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), filterText());
    QCOMPARE(shownText(), QStringLiteral("Zobrazeno 13 z 13"));

    // Typing is applied once it pauses: one filtering for the whole word.
    QSignalSpy filterings(&view(), &QAbstractItemModel::modelReset);
    QTest::keyClicks(filterText(), QStringLiteral("H1"));
    QTRY_COMPARE(view().shownCount(), 5); // h1, h10 ... h13
    QCOMPARE(filterings.count(), 1);
    QCOMPARE(shownText(), QStringLiteral("Zobrazeno 5 z 13"));
    QCOMPARE(fixture.history()->model()->index(1, 1).data().toString(), QStringLiteral("/tmp/h10"));

    // The history grows while the bar is open: the counts follow.
    fixture.addHistory(QStringLiteral("u")); // h14 matches
    fixture.historyModel()->append(HistoryRowOf(QStringLiteral("1.1.2025 11:00:00"), QStringLiteral("/tmp/jiný"), QString(),
                                    QStringLiteral("zastaveno")));
    QCOMPARE(shownText(), QStringLiteral("Zobrazeno 6 z 15"));

    // Escape closes the bar and clears the filter; the grid has the focus.
    QTest::keyClick(filterText(), Qt::Key_Escape);
    QVERIFY(!filterBar()->isVisible());
    QCOMPARE(view().shownCount(), 15);
    QVERIFY(!view().isFiltered());
    QCOMPARE(QApplication::focusWidget(), fixture.history());
    // Opened again, it starts empty.
    fixture.action("ActionHledat")->trigger();
    QCOMPARE(filterText()->text(), QString());
    QCOMPARE(resultChoice()->currentIndex(), 0);
    // Its close button does the same as Escape.
    QTest::keyClicks(filterText(), QStringLiteral("h2"));
    QTRY_COMPARE(view().shownCount(), 1);
    fixture.child<QAbstractButton>("ButtonCloseHistoryFilter")->click();
    QCOMPARE(view().shownCount(), 15);
    QVERIFY(!filterBar()->isVisible());

    // Escape closes it from the grid too, and from its choice of result.
    for (QWidget *focus : {static_cast<QWidget *>(fixture.history()), static_cast<QWidget *>(resultChoice())}) {
        fixture.action("ActionHledat")->trigger();
        QTest::keyClicks(filterText(), QStringLiteral("h2"));
        QTRY_COMPARE(view().shownCount(), 1);
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY2(!filterBar()->isVisible(), focus->metaObject()->className());
        QCOMPARE(view().shownCount(), 15);
    }
}

void TestHistoryFinding::resultChoiceWithText_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("all") << 0 << "" << QStringList{"/tmp/h1", "/tmp/h2", "/tmp/h3", "/tmp/h4", "/tmp/h5"};
    QTest::newRow("sent") << 1 << "" << QStringList{"/tmp/h1", "/tmp/h2", "/tmp/h4", "/tmp/h5"};
    QTest::newRow("failed") << 2 << "" << QStringList{"/tmp/h3"};
    QTest::newRow("stopped") << 3 << "" << QStringList{};
    QTest::newRow("sent, by address") << 1 << "F/5" << QStringList{"/tmp/h5"};
    QTest::newRow("failed, by a text only sent rows have") << 2 << "127.0.0.1" << QStringList{};
}

void TestHistoryFinding::resultChoiceWithText()
{
    QFETCH(int, choice);
    QFETCH(QString, text);
    QFETCH(QStringList, files);
    fixture.addHistory(QStringLiteral("uu-uu"));
    fixture.action("ActionHledat")->trigger();
    filterText()->setText(text);
    // The choice applies at once, with the text as typed so far.
    resultChoice()->setCurrentIndex(choice);
    Q_EMIT resultChoice()->activated(choice);
    QStringList shown;
    for (int i = 0; i < view().shownCount(); ++i)
        shown << fixture.historyModel()->row(view().sourceRow(i)).File.toString();
    QCOMPARE(shown, files);
}

void TestHistoryFinding::historyActionsWorkOnTheRowsShown()
{
    fixture.addHistory(QStringLiteral("uu-uu"));
    fixture.showHistoryPage();
    fixture.action("ActionHledat")->trigger();
    // Sorted newest first and filtered to the rows with an address: h5, h4, h2, h1.
    fixture.history()->horizontalHeader()->setSortIndicator(HistoryModel::ColumnTime, Qt::DescendingOrder);
    QTest::keyClicks(filterText(), QStringLiteral("127.0.0.1"));
    QTRY_COMPARE(view().shownCount(), 4);
    QCOMPARE(fixture.history()->model()->index(0, 1).data().toString(), QStringLiteral("/tmp/h5"));

    // The second and third rows shown are h4 and h2.
    select(2, 3);
    QCOMPARE(copied(), MainFormFixture::UrlOf(4) + "\r\n" + MainFormFixture::UrlOf(2) + "\r\n");
    DialogAnswerer answers;
    QString shownAddresses;
    answers.then([&shownAddresses](QDialog *dialog) {
        shownAddresses = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MemoInfo"))->toPlainText();
        dialog->accept();
    });
    fixture.action("ActionShowURL")->trigger();
    QCOMPARE(shownAddresses, MainFormFixture::UrlOf(4) + "\n" + MainFormFixture::UrlOf(2) + "\n");

    // Copying is enabled by the address of the history row shown in the current row.
    filterText()->clear(); // every row again: h5, h4, h3 (no address), h2, h1
    QCOMPARE(view().shownCount(), 5);
    MainFormFixture::setCurrentRow(fixture.history(), 3);
    QCOMPARE(fixture.history()->model()->index(2, 1).data().toString(), QStringLiteral("/tmp/h3"));
    QVERIFY(!fixture.action("ActionCopyURL")->isEnabled());
    MainFormFixture::setCurrentRow(fixture.history(), 4);
    QVERIFY(fixture.action("ActionCopyURL")->isEnabled());
    QCOMPARE(copied(), MainFormFixture::UrlOf(2) + "\r\n");

    // The current row stays on its file while the filter changes around it.
    QTest::keyClicks(filterText(), QStringLiteral("h2"));
    QTRY_COMPARE(view().shownCount(), 1);
    QCOMPARE(fixture.history()->currentIndex().row(), 0);
    filterText()->clear();
    QCOMPARE(view().sourceRow(fixture.history()->currentIndex().row()), 1); // h2
}

void TestHistoryFinding::nothingMatchingKeepsTheEmptyRow()
{
    fixture.addHistory(QStringLiteral("uu-uu"));
    fixture.action("ActionHledat")->trigger();
    QTest::keyClicks(filterText(), QStringLiteral("nothing like this"));
    QTRY_COMPARE(view().shownCount(), 0);
    QCOMPARE(shownText(), QStringLiteral("Zobrazeno 0 z 5"));
    QTableView *grid = fixture.history();
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(gridRows(grid), (QList<QStringList>{{"", "", "", ""}}));
    QVERIFY(grid->currentIndex().isValid());
    QCOMPARE(grid->currentIndex().row(), 0);
    // The actions see the empty row, as in an empty history.
    QVERIFY(!fixture.action("ActionCopyURL")->isEnabled());
    QVERIFY(fixture.action("ActionShowURL")->isEnabled());
    QVERIFY(fixture.action("ActionClearHistory")->isEnabled());
    select(1, 1);
    fixture.action("ActionCopyURL")->setEnabled(true); // run even where its state says no
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    fixture.action("ActionCopyURL")->trigger();
    // The empty row has no address: nothing is copied, and the status bar says so.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(fixture.child<QLabel>("StatusPanelNote")->text(), QStringLiteral("Žádný z vybraných záznamů nemá URL"));
    // The grid can be drawn.
    QVERIFY(!grid->viewport()->grab().isNull());
}

void TestHistoryFinding::headerClicksSortTheHistoryNotTheQueue()
{
    // Files in an order that their text does not share with their number.
    for (const char *name : {"foto9", "foto10", "Foto2", "album"})
        fixture.historyModel()->append(HistoryRowOf(QStringLiteral("1.1.2025 10:00:00"), QString::fromLatin1(name), QString(),
                                        QStringLiteral("v pořádku")));
    fixture.showHistoryPage();
    QHeaderView *header = fixture.history()->horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), -1);
    auto clickSection = [](QHeaderView *h, int section) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
    };
    auto files = [this] {
        QStringList shown;
        for (const QStringList &row : gridRows(fixture.history()))
            shown << row[1];
        return shown;
    };

    clickSection(header, HistoryModel::ColumnFile);
    QCOMPARE(header->sortIndicatorSection(), int(HistoryModel::ColumnFile));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(files(), (QStringList{"album", "Foto2", "foto9", "foto10"}));
    clickSection(header, HistoryModel::ColumnFile);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(files(), (QStringList{"foto10", "foto9", "Foto2", "album"}));
    // A third click shows the stored order, which never changed.
    clickSection(header, HistoryModel::ColumnFile);
    QCOMPARE(header->sortIndicatorSection(), -1);
    QCOMPARE(files(), (QStringList{"foto9", "foto10", "Foto2", "album"}));
    QCOMPARE(fixture.historyModel()->row(0).File, QStringLiteral("foto9"));

    // The queue's order is the sending order: its header sorts nothing.
    fixture.addFiles(3);
    fixture.pages()->setCurrentIndex(0);
    QHeaderView *queueHeader = fixture.files()->horizontalHeader();
    QVERIFY(!queueHeader->isSortIndicatorShown());
    QVERIFY(!queueHeader->sectionsClickable());
    clickSection(queueHeader, 1);
    clickSection(queueHeader, 1);
    QCOMPARE(fixture.queueText(), QStringLiteral("1 2 3"));
    QVERIFY(!fixture.files()->isSortingEnabled());
}

void TestHistoryFinding::exportWritesTheRowsShown()
{
    // Cells a CSV file has to take care of.
    const QList<THistoryRow> rows = {
        HistoryRowOf("1.1.2025 10:00:01", "/home/eva/a, b.txt", "http://x/1", "v pořádku"),
        HistoryRowOf("1.1.2025 10:00:02", "/home/eva/\"uvozovky\".txt", "", "chyba přenosu"),
        HistoryRowOf("1.1.2025 10:00:03", " mezera na začátku.txt", "http://x/3?a=1;b=2", "v pořádku"),
        HistoryRowOf("1.1.2025 10:00:04", "/home/eva/Příliš žluťoučký kůň 😀.txt", "http://x/4", "zastaveno"),
        HistoryRowOf("1.1.2025 10:00:05", "=1+2.txt", "-3", "v pořádku"),
        HistoryRowOf("1.1.2025 10:00:06", "/skrytý/řádek", "http://y/6", "v pořádku"),
        HistoryRowOf("", "dva\r\nřádky.txt", "", ""),
    };
    for (const THistoryRow &row : rows)
        fixture.historyModel()->append(row);
    fixture.showHistoryPage();
    fixture.action("ActionHledat")->trigger();
    QTest::keyClicks(filterText(), QStringLiteral("X")); // all but the hidden row
    QTRY_COMPARE(view().shownCount(), 6);
    fixture.history()->horizontalHeader()->setSortIndicator(HistoryModel::ColumnFile, Qt::DescendingOrder);

    const QString path = scratch->filePath(QStringLiteral("export"));
    QCOMPARE(exportTo(path), QStringList());
    // The suffix the dialog adds.
    const QString written = path + QStringLiteral(".csv");
    QVERIFY(QFileInfo::exists(written));

    QList<QStringList> expected{{"čas", "soubor", "URL", "výsledek"}};
    expected += gridRows(fixture.history());
    QCOMPARE(expected.size(), 7);
    QCOMPARE(readByPython(written), expected);

    // RFC 4180 as written: CR LF after every record and nowhere else bare,
    // UTF-8 without a byte-order mark, nothing left beside the file.
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("čas,soubor,URL,výsledek\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 7 + 1); // the records, and the CR LF inside the quoted cell
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QVERIFY(bytes.contains("\"/home/eva/\"\"uvozovky\"\".txt\""));
    QCOMPARE(QDir(scratch->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"export.csv"});

    // In another language the header row is in it.
    fixture.action("ActionLangEN")->trigger();
    QCOMPARE(exportTo(scratch->filePath(QStringLiteral("en.csv"))), QStringList());
    QCOMPARE(readByPython(scratch->filePath(QStringLiteral("en.csv"))).value(0),
             (QStringList{"time", "file", "URL", "result"}));
}

void TestHistoryFinding::exportAsksBeforeReplacingAndSaysWhyItFailed()
{
    fixture.addHistory(QStringLiteral("uu"));
    const QString path = scratch->filePath(QStringLiteral("h.csv"));
    QVERIFY(exportTo(path).isEmpty());
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QCOMPARE(before.count("\r\n"), 3);

    // Another row; the file is not replaced unless the user says so.
    fixture.addHistory(QStringLiteral("u"));
    const QString question = QStringLiteral("Soubor %1 již existuje.\r\nChcete ho nahradit?").arg(path);
    QCOMPARE(exportTo(path, {QMessageBox::No}), QStringList{question});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    QCOMPARE(exportTo(path, {QMessageBox::Yes}), QStringList{question});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count("\r\n"), 4);
    file.close();

    // A folder that cannot be: the warning names the file and the reason.
    QFile plain(scratch->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString impossible = scratch->filePath(QStringLiteral("plain/h.csv"));
    const QStringList boxes = exportTo(impossible, {QMessageBox::Ok});
    QCOMPARE(boxes.size(), 1);
    const QStringList lines = boxes.value(0).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Záznam přenosu nelze uložit do souboru %1.").arg(impossible));
    QVERIFY2(!lines[1].trimmed().isEmpty(), qPrintable(boxes.value(0)));
    QVERIFY(!QFileInfo::exists(impossible));
}

QTEST_MAIN(TestHistoryFinding)
#include "tst_historyfinding.moc"
