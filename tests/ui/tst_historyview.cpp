// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/addquestion.h"
#include "support/dialoganswerer.h"
#include "support/mainformfixture.h"
#include "ui/historydelegate.h"

#include <QClipboard>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Another interface language: the three result texts in English.
class EnglishResults : public QTranslator
{
public:
    // Qt hands over the source text as UTF-8 bytes, and the comparison is by whole text, so
    // context and plural number play no part. The null string at the end tells Qt that this
    // translator has nothing, and the lookup goes on to other translators or the source text
    // itself.
    QString translate(const char *, const char *source, const char *, int) const override
    {
        const QString text = QString::fromUtf8(source);
        if (text == QStringLiteral("v pořádku"))
            return QStringLiteral("sent");
        if (text == QStringLiteral("chyba přenosu"))
            return QStringLiteral("failed");
        if (text == QStringLiteral("zastaveno"))
            return QStringLiteral("stopped");
        return {};
    }
    // No catalogue is loaded, so the base class would report an empty translator, and
    // installTranslator sends no LanguageChange event for one of those. The repaint that
    // coloursFollowTheLanguageInForce waits for hangs on this false.
    bool isEmpty() const override { return false; }
};

// The four palette colours that setScheme puts on the grid; rowColours also takes its expected
// values from them. The two constants below are filled by position, so the order of the members
// matters.
struct Scheme
{
    QColor base, text, highlight, highlightedText;
};
// A light scheme whose text colours are not black, and a dark one.
const Scheme Light{QColor(255, 255, 255), QColor(0, 0, 150), QColor(48, 140, 198), QColor(255, 255, 0)};
// Text and base are 690 and 105 by lightness(), far over the 90 that lookAt asks between text and
// background.
const Scheme Dark{QColor(35, 35, 35), QColor(230, 230, 230), QColor(20, 60, 110), QColor(255, 255, 255)};

// Compares channel by channel and leaves alpha out. The default of 2 allows for rounding in
// painting; the text checks pass 40, since the edges of drawn letters are blended with the
// background.
bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A plain sum from 0 for black to 765 for white, not weighted for the eye. The thresholds of 90 in
// lookAt and rowColours are on this scale.
int lightness(QColor c)
{
    return c.red() + c.green() + c.blue();
}

// What one painted cell shows.
struct CellLook
{
    QColor background;
    // Both counters are in device pixels, so the same letter gives more of them on a screen with a
    // higher pixel ratio.
    int textPixels = 0;   // pixels clearly off the background
    int wrongPixels = 0;  // of those, lighter (for dark text) or darker (for light text)
    QColor darkest;
    QColor lightest;
    // Meaningful only when textPixels is above 0; without text it keeps the huge starting values
    // of lookAt.
    QPointF textTopLeft;  // logical, relative to the cell
};

// Scans one cell of a grabbed picture. The cell comes in logical pixels and the image is addressed
// in device pixels, so coordinates are multiplied by the ratio on the way in and divided by it for
// textTopLeft. With darkText true, pixels lighter than the background count as wrong; with false,
// darker ones do.
CellLook lookAt(const QImage &image, const QRect &cell, bool darkText)
{
    const qreal ratio = image.devicePixelRatio();
    auto pixel = [&](int x, int y) { return image.pixelColor(x, y); };
    CellLook look;
    // Right of the short texts, clear of the grid line.
    look.background = pixel(int((cell.right() - 3) * ratio), int((cell.top() + cell.height() / 2) * ratio));
    // Starting from the background makes a cell without text report its background as both
    // extremes.
    look.darkest = look.lightest = look.background;
    // Larger than any coordinate, so the first text pixel found replaces both.
    qreal left = 1e9, top = 1e9;
    for (int y = int(cell.top() * ratio); y < int(cell.bottom() * ratio); ++y) {
        // The scan stops 4 px before the right edge to keep the grid line out of the count. For a
        // cell 100 px wide at x 0 and ratio 1, right() is 99, so columns 0 to 94 are read and the
        // background was taken at 96.
        for (int x = int(cell.left() * ratio); x < int((cell.right() - 4) * ratio); ++x) {
            const QColor c = pixel(x, y);
            // Faint letter edges and small colour differences are passed over. On white, which is
            // 765, a pixel counts as text from 675 downwards.
            if (std::abs(lightness(c) - lightness(look.background)) < 90)
                continue;
            ++look.textPixels;
            const bool darker = lightness(c) < lightness(look.background);
            // The comparison adds 1 when the pixel lies on the other side of the background than
            // the text should.
            look.wrongPixels += darker != darkText;
            if (lightness(c) < lightness(look.darkest))
                look.darkest = c;
            if (lightness(c) > lightness(look.lightest))
                look.lightest = c;
            left = std::min(left, x / ratio - cell.left());
            top = std::min(top, y / ratio - cell.top());
        }
    }
    look.textTopLeft = QPointF(left, top);
    return look;
}

} // namespace

// Tests of the history page through the real form: they fill the models, trigger actions or send
// clicks and keys, then compare models, clipboard, dialogs or painted pixels. Qt Test runs init
// and cleanup around every data row, cleanup also after a failed check, so each row has its own
// start and stop of the fixture. Rows are counted from 1 in the helpers and data tables, from 0 in
// the models.
class TestHistoryView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Done once before the first test; if it fails, Qt Test runs none of them.
    void initTestCase() { QVERIFY(fixture.setUpProgramFolder()); }
    void init() { QVERIFY(fixture.start()); }
    void cleanup() { fixture.stop(); }

    void selectionOfSeveralRows();
    void addressesOfTheSelection_data();
    void addressesOfTheSelection();
    void showAddresses_data();
    void showAddresses();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void clearWaitsForALogEntryBeingWritten();
    void sendAgain_data();
    void sendAgain();
    void rowColours_data();
    void rowColours();
    void coloursFollowTheLanguageInForce();
    void aboutBoxThenFocusOnTheGrid_data();
    void aboutBoxThenFocusOnTheGrid();

private:
    void select(int top, int bottom) const;
    // What the copy action puts on the clipboard for the selection now.
    QString copiedAddresses() const;
    void setScheme(const Scheme &scheme) const;
    QImage picture() const;

    // One object for the whole run, started and stopped again around each test.
    MainFormFixture fixture;
};

// Selects the block from top to bottom, both included and counted from 1, over columns 0 to 3,
// with top as the current row. select(2, 4) takes the model rows 1 to 3.
void TestHistoryView::select(int top, int bottom) const
{
    QTableView *grid = fixture.history();
    QAbstractItemModel *model = grid->model();
    // The current row is set first: ClearAndSelect then replaces whatever selection that move has
    // left.
    MainFormFixture::setCurrentRow(grid, top);
    grid->selectionModel()->select(QItemSelection(model->index(top - 1, 0), model->index(bottom - 1, 3)),
                                   QItemSelectionModel::ClearAndSelect);
}

// Changes a copy of the grid's palette and sets it back, so the other roles stay as they were.
void TestHistoryView::setScheme(const Scheme &scheme) const
{
    QPalette palette = fixture.history()->palette();
    // Both groups get the same colours, so the picture does not depend on whether the test window
    // is the active one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, scheme.base);
        palette.setColor(group, QPalette::Text, scheme.text);
        palette.setColor(group, QPalette::Highlight, scheme.highlight);
        palette.setColor(group, QPalette::HighlightedText, scheme.highlightedText);
    }
    fixture.history()->setPalette(palette);
}

// Takes the viewport alone, without headers. That is the coordinate system of visualRect, so its
// cells can be looked up in the image directly, after scaling by the pixel ratio.
QImage TestHistoryView::picture() const
{
    return fixture.history()->viewport()->grab().toImage();
}

QString TestHistoryView::copiedAddresses() const
{
    // A known text goes in first: getting it back means that the action left the clipboard alone,
    // which an empty clipboard could not show.
    QGuiApplication::clipboard()->setText(QStringLiteral("what was there"));
    QAction *copy = fixture.action("ActionCopyURL");
    // Triggering a disabled QAction does nothing, so the handler itself would go untested.
    copy->setEnabled(true); // run even where its state says no
    copy->trigger();
    return QGuiApplication::clipboard()->text();
}

void TestHistoryView::selectionOfSeveralRows()
{
    // A "u" makes a row with an address and "-" a failed one without, so of these five rows the
    // third has none.
    fixture.addHistory(QStringLiteral("uu-uu"));
    fixture.showHistoryPage();
    QTableView *grid = fixture.history();
    auto centre = [grid](int row, int column) {
        return grid->visualRect(grid->model()->index(row - 1, column)).center();
    };
    // selectedRows lists a row only when it is selected in every column, so a click that took a
    // single cell would give an empty list here. Its order is not promised, hence the sorting.
    auto picked = [grid] {
        QList<int> rows;
        for (const QModelIndex &index : grid->selectionModel()->selectedRows())
            rows << index.row() + 1;
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    // Every copied address ends with CR LF, the last one too.
    const QString u1 = MainFormFixture::UrlOf(1) + "\r\n", u2 = MainFormFixture::UrlOf(2) + "\r\n",
                  u4 = MainFormFixture::UrlOf(4) + "\r\n", u5 = MainFormFixture::UrlOf(5) + "\r\n";
    // A click on a cell selects its row; Shift with a click extends the block.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(2, 1));
    // The block runs from the row of the plain click, 2, to this one, 4.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(4, 2));
    QCOMPARE(picked(), (QList<int>{2, 3, 4}));
    // The failed row in between has no address to copy.
    QCOMPARE(copiedAddresses(), u2 + u4);
    // Ctrl with a click adds a row, and takes one away again.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(1, 0));
    // Row 3 was selected, so this click takes it out: 2, 3, 4 with 1 added and 3 removed leaves 1,
    // 2, 4. The copied text follows the row order, although row 1 was picked last.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(3, 3));
    QCOMPARE(picked(), (QList<int>{1, 2, 4}));
    QCOMPARE(copiedAddresses(), u1 + u2 + u4);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(5, 0));
    QCOMPARE(picked(), QList<int>{5});
    // Shift with the cursor keys extends it too.
    QTest::keyClick(grid, Qt::Key_Up, Qt::ShiftModifier);
    // The key moved the current row from 5 to 4 and kept 5 as the start of the block.
    QCOMPARE(copiedAddresses(), u4 + u5);
    // The cells are not editable.
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClicks(grid, QStringLiteral("x"));
    // row() counts from 0, so this is the fourth row, the current one that F2 would have opened
    // for editing.
    QCOMPARE(fixture.historyModel()->row(3).Url, MainFormFixture::UrlOf(4));
}

void TestHistoryView::addressesOfTheSelection_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("top"); // 0: no selection, only the current row
    QTest::addColumn<int>("bottom");
    QTest::addColumn<QString>("copied"); // empty: the clipboard is left as it was
    const QString u2 = MainFormFixture::UrlOf(2), u4 = MainFormFixture::UrlOf(4), u5 = MainFormFixture::UrlOf(5);
    QTest::newRow("rows 2 to 4, a failed one inside") << "uu-uu" << 2 << 4 << u2 + "\r\n" + u4 + "\r\n";
    QTest::newRow("one row") << "uu-uu" << 4 << 4 << u4 + "\r\n";
    QTest::newRow("one failed row") << "uu-uu" << 3 << 3 << "";
    // With top at 0, bottom names the current row instead of the end of a block.
    QTest::newRow("nothing selected, the current row") << "uu-uu" << 0 << 5 << u5 + "\r\n";
    // A history without records still shows one empty row, so row 1 can be selected, but it has
    // nothing to copy.
    QTest::newRow("empty history") << "" << 1 << 1 << "";
}

void TestHistoryView::addressesOfTheSelection()
{
    QFETCH(QString, history);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(QString, copied);
    fixture.addHistory(history);
    fixture.showHistoryPage();
    if (top > 0) {
        select(top, bottom);
    } else {
        MainFormFixture::setCurrentRow(fixture.history(), bottom);
        // clearSelection keeps the current index, where clear() would drop it too. It comes after
        // setCurrentRow, which may select the row it moves to.
        fixture.history()->selectionModel()->clearSelection();
    }
    QCOMPARE(copiedAddresses(), copied.isEmpty() ? QStringLiteral("what was there") : copied);
}

void TestHistoryView::showAddresses_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<QString>("shown");
    const QString u2 = MainFormFixture::UrlOf(2), u4 = MainFormFixture::UrlOf(4);
    // Unlike the copied text, the shown one uses plain line feeds and has an empty line between
    // the two addresses. A failed row alone gives a single line feed.
    QTest::newRow("rows 2 to 4") << 2 << 4 << u2 + "\n\n" + u4 + "\n";
    QTest::newRow("no address among them") << 3 << 3 << "\n";
}

void TestHistoryView::showAddresses()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(QString, shown);
    fixture.addHistory(QStringLiteral("uu-uu"));
    fixture.showHistoryPage();
    select(top, bottom);
    // The answer is prepared before the trigger, because the dialog is open while trigger() runs.
    // The text and the parent are noted inside the handler, before OK closes the dialog.
    DialogAnswerer answers;
    QString memo;
    QWidget *owner = nullptr;
    answers.then([&](QDialog *dialog) {
        memo = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MemoInfo"))->toPlainText();
        owner = dialog->parentWidget();
        dialog->findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
    });
    fixture.action("ActionShowURL")->trigger();
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Informační okno")});
    QCOMPARE(memo, shown);
    // The parent has to be the main form, so that the dialog belongs to that window.
    QCOMPARE(owner, fixture.form.get());
    QCOMPARE(answers.unexpected, 0);
}

void TestHistoryView::clearAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No changes nothing") << false;
    QTest::newRow("Yes leaves one empty row") << true;
}

void TestHistoryView::clearAsksFirst()
{
    QFETCH(bool, yes);
    // Three rows, the first with an address, so after No every cell of row 1 has text and the copy
    // action stays enabled.
    fixture.addHistory(QStringLiteral("u-u"));
    fixture.showHistoryPage();
    DialogAnswerer answers;
    answers.thenClick(yes ? QMessageBox::Yes : QMessageBox::No);
    fixture.action("ActionClearHistory")->trigger();
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Chcete smazat záznam o přenosu?")});
    QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Question});

    HistoryModel *model = fixture.historyModel();
    QCOMPARE(model->count(), yes ? 0 : 3);
    // The shared counter has to agree with the model; the cast gives QCOMPARE two values of the
    // same type.
    QCOMPARE(int(HistoryCount), yes ? 0 : 3);
    // rowCount is what the grid shows, count the stored records: after Yes they are 1 and 0, after
    // No both are 3.
    QCOMPARE(model->rowCount(), yes ? 1 : 3);
    for (int column = 0; column < HistoryModel::ColumnCount; ++column)
        QCOMPARE(model->index(0, column).data().toString().isEmpty(), yes);
    QCOMPARE(fixture.action("ActionCopyURL")->isEnabled(), !yes);
}

void TestHistoryView::sendAgain_data()
{
    QTest::addColumn<QString>("history"); // file and result of each row: "a-" failed, "au" sent, "as" stopped
    QTest::addColumn<int>("top");         // the selected block, rows from 1
    QTest::addColumn<int>("bottom");
    QTest::addColumn<QString>("gone");    // files deleted before
    QTest::addColumn<QString>("queued");  // files in the queue before, after /tmp/q1
    QTest::addColumn<bool>("yes");        // the answer to the question
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("added");   // files added after the one queued before
    QTest::addColumn<QString>("note");    // what the status bar says
    const auto asked = AddQuestion;

    // Only the row for b failed, so the question speaks of one file and the sent neighbours play
    // no part.
    QTest::newRow("a failed row") << "au b- cu" << 2 << 2 << "" << "" << true << QStringList{asked(1)} << "b" << "";
    QTest::newRow("failed and stopped rows among sent ones")
        << "a- bu cs" << 1 << 3 << "" << "" << true << QStringList{asked(2)} << "a c" << "";
    // Rows 1 and 2 name the same file, so the question already counts one.
    QTest::newRow("the same file twice, added once")
        << "a- as bu" << 1 << 3 << "" << "" << true << QStringList{asked(1)} << "a" << "";
    QTest::newRow("No adds nothing") << "a- b-" << 1 << 2 << "" << "" << false << QStringList{asked(2)} << "" << "";
    // The question still counts both files; that b is missing is told only after Yes, and a is
    // added all the same.
    QTest::newRow("a file gone since") << "a- b-" << 1 << 2 << "b" << "" << true
                                       << QStringList{asked(2), QStringLiteral("Soubor %1\r\nneexistuje.\r\nNebude odeslán.")}
                                       << "a" << "";
    QTest::newRow("sent rows only") << "au bu" << 1 << 2 << "" << "" << true << QStringList{} << "" << "";
    // A stopped file stays queued: sent again, it would go out twice.
    QTest::newRow("a stopped file still queued") << "a- bs cu" << 1 << 3 << "" << "b" << true
                                                 << QStringList{asked(1)} << "a" << "1 soubor už čeká ve frontě";
    // With nothing left to add there is no question, only the note in the status bar.
    QTest::newRow("every file still queued") << "as b-" << 1 << 2 << "" << "a b" << true << QStringList{} << "" << "2 soubory už čekají ve frontě";
}

// The files of failed and stopped rows go to the end of the queue through
// the one gate, after the question a command line gets.
void TestHistoryView::sendAgain()
{
    QFETCH(QString, history);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(QString, gone);
    QFETCH(QString, queued);
    QFETCH(bool, yes);
    QFETCH(QStringList, shown);
    QFETCH(QString, added);
    QFETCH(QString, note);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The letter becomes a file name in the temporary folder: "a" gives a.bin there.
    const auto pathOf = [&folder](QChar letter) { return folder.filePath(QString(letter) + QStringLiteral(".bin")); };
    for (const QString &row : history.split(QLatin1Char(' '))) {
        QFile file(pathOf(row[0]));
        // The files must really exist, since a missing one brings up a message of its own. A
        // letter used by two rows is just written again.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("data") == 4);
        const QString result = row[1] == u'u'   ? QStringLiteral("v pořádku")
                               : row[1] == u's' ? QStringLiteral("zastaveno")
                                                : QStringLiteral("chyba přenosu");
        // Only a sent row gets an address, as in a real record of a failed or stopped transfer.
        fixture.historyModel()->append(HistoryRowOf(QStringLiteral("1.1.2025 10:00:00"), pathOf(row[0]),
                                                    row[1] == u'u' ? MainFormFixture::UrlOf(1) : QString(), result));
    }
    for (QChar letter : gone)
        QVERIFY(QFile::remove(pathOf(letter)));
    fixture.addFiles(1);
    QStringList before{QStringLiteral("/tmp/q1")};
    for (const QString &letter : queued.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The queue is changed under its lock. The hold ends with each pass of the loop, so the
        // test does not own the lock when it triggers the action.
        LockHold hold(QueueLock);
        fixture.queueModel()->append(QueueRowOf(pathOf(letter[0]), 4));
        before << pathOf(letter[0]);
    }
    fixture.showHistoryPage();
    select(top, bottom);

    QAction *again = fixture.action("ActionOdeslatZnovu");
    // Enabled by a failed or stopped row, also one whose file waits in the queue.
    QCOMPARE(again->isEnabled(), !shown.isEmpty() || !queued.isEmpty());
    DialogAnswerer answers;
    // The second answer is for the message about a missing file, which only one data row brings
    // up; elsewhere it stays unused.
    answers.thenClick(yes ? QMessageBox::Yes : QMessageBox::No).thenClick(QMessageBox::Ok);
    again->setEnabled(true); // run even where its state says no
    again->trigger();

    // The temporary folder is known only at run time, so the path of the deleted file is put into
    // the expected message here.
    for (QString &text : shown)
        if (text.contains(u'%'))
            text = text.arg(pathOf(gone[0]));
    QCOMPARE(answers.shown, shown);
    // The expected queue is the old one with the added files behind it, so the comparison checks
    // the order as well as the content.
    for (const QString &letter : added.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        before << pathOf(letter[0]);
    QStringList files;
    for (int i = 0; i < fixture.queueModel()->count(); ++i)
        files << fixture.queueModel()->row(i).File.toString();
    QCOMPARE(files, before);
    // The queue is shown once files were added; those waiting there already
    // are counted in the status bar.
    QCOMPARE(fixture.pages()->currentIndex(), added.isEmpty() ? 1 : 0);
    QCOMPARE(fixture.child<QLabel>("StatusPanelNote")->text(), note);
    // Sending again leaves the history rows in place. "au b- cu" has two spaces, hence three rows.
    QCOMPARE(fixture.historyModel()->count(), int(history.count(QLatin1Char(' ')) + 1));
}

// Two promises fix the order: the writer owns the lock before the question is asked, and its last
// half second starts only after the answer. The flag, read as the model is about to be reset, then
// tells whether the clearing waited.
void TestHistoryView::clearWaitsForALogEntryBeingWritten()
{
    fixture.addHistory(QStringLiteral("uu"));
    fixture.showHistoryPage();
    // Another thread writes a log entry under the lock, and is still at it
    // well after the question has been answered: a clear that did not wait
    // for the lock would come while the writer holds it.
    std::promise<void> holding;
    std::promise<void> answered;
    std::atomic<bool> released{false};
    std::thread writer([&] {
        LockHold hold(LogLock);
        holding.set_value();
        answered.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Set while the lock is still held, so whoever gets the lock next is sure to read true.
        released = true;
    });
    holding.get_future().wait();
    bool releasedWhenCleared = false;
    // This signal comes before the rows go, so the flag is read at the moment the clearing starts
    // and not after it.
    connect(fixture.historyModel(), &QAbstractItemModel::modelAboutToBeReset, this,
            [&] { releasedWhenCleared = released; });
    DialogAnswerer answers;
    // click() returns a handler, which is called here at once; the writer is told only when Yes
    // has been pressed.
    answers.then([&](QDialog *box) {
        DialogAnswerer::click(QMessageBox::Yes)(box);
        answered.set_value();
    });
    fixture.action("ActionClearHistory")->trigger();
    writer.join();
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(fixture.historyModel()->count(), 0);
    QVERIFY(releasedWhenCleared);
}

void TestHistoryView::rowColours_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("darkScheme");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("blackText"); // else the scheme's own light text colour
    QTest::newRow("sent") << "v pořádku" << false << false << HistoryDelegate::SentColor << true;
    QTest::newRow("failed") << "chyba přenosu" << false << false << HistoryDelegate::FailedColor << true;
    QTest::newRow("stopped") << "zastaveno" << false << false << HistoryDelegate::StoppedColor << true;
    // From here to the empty row the text differs from the known results, if only by one
    // character, and the row keeps the base colour.
    QTest::newRow("another text") << "OK" << false << false << Light.base << true;
    QTest::newRow("one character more") << "v pořádku." << false << false << Light.base << true;
    QTest::newRow("a capital letter") << "V pořádku" << false << false << Light.base << true;
    QTest::newRow("a trailing space") << "zastaveno " << false << false << Light.base << true;
    QTest::newRow("without the accent") << "v poradku" << false << false << Light.base << true;
    QTest::newRow("empty row") << "" << false << false << Light.base << true;
    // The selection colour wins over the colour of the result. The text is black even here, not
    // the yellow that the light scheme sets for selected text.
    QTest::newRow("selected, sent") << "v pořádku" << true << false << Light.highlight << true;
    QTest::newRow("selected, failed") << "chyba přenosu" << true << false << Light.highlight << true;
    // A row in a result colour keeps black text in the dark scheme too; the scheme's light text is
    // expected on its own base and highlight, as in the next two rows.
    QTest::newRow("dark scheme, sent") << "v pořádku" << false << true << HistoryDelegate::SentColor << true;
    QTest::newRow("dark scheme, another text") << "OK" << false << true << Dark.base << false;
    QTest::newRow("dark scheme, selected") << "zastaveno" << true << true << Dark.highlight << false;
}

void TestHistoryView::rowColours()
{
    QFETCH(QString, result);
    QFETCH(bool, selected);
    QFETCH(bool, darkScheme);
    QFETCH(QColor, background);
    QFETCH(bool, blackText);
    // Short texts in wide letters; an unselected row 1 above the row looked at.
    if (!result.isEmpty()) {
        fixture.historyModel()->append(HistoryRowOf("W", "W", "", "v pořádku"));
        // An address of its own gives the fourth column something to measure as well. For an empty
        // result no row is added, and the one empty row of the grid is looked at instead.
        fixture.historyModel()->append(HistoryRowOf("W", "Wg", "WWW", result));
    }
    fixture.showHistoryPage();
    setScheme(darkScheme ? Dark : Light);
    const int row = result.isEmpty() ? 1 : 2;
    if (selected)
        select(row, row);
    else
        fixture.history()->selectionModel()->clearSelection();
    fixture.history()->clearFocus(); // no focus frame over the pixels looked at

    const QImage image = picture();
    const Scheme &scheme = darkScheme ? Dark : Light;
    for (int column = 0; column < HistoryModel::ColumnCount; ++column) {
        const QRect cell = fixture.history()->visualRect(fixture.history()->model()->index(row - 1, column));
        // The expected text colour decides which pixels count as wrong.
        const CellLook look = lookAt(image, cell, blackText);
        QVERIFY2(near(look.background, background),
                 qPrintable(QStringLiteral("column %1: %2, wanted %3")
                                .arg(column)
                                .arg(look.background.name(), background.name())));
        const bool hasText = !fixture.history()->model()->index(row - 1, column).data().toString().isEmpty();
        // lookAt is made for short texts. "chyba přenosu" has 13 characters, so in the result
        // column it is only checked for being there, as an empty cell is for showing no text; the
        // colour and position checks are skipped.
        if (!hasText || (column == HistoryModel::ColumnResult && result.size() > 12)) {
            QCOMPARE(look.textPixels > 0, hasText);
            continue;
        }
        QVERIFY2(look.textPixels > 10, qPrintable(QStringLiteral("column %1").arg(column)));
        QCOMPARE(look.wrongPixels, 0);
        if (blackText) {
            // The blue of the light scheme, 0, 0, 150, sums to 150 and would fail here, while
            // black passes even when slightly blended.
            QVERIFY2(lightness(look.darkest) < 90, qPrintable(look.darkest.name())); // black, not the scheme's blue
            QVERIFY(!near(look.darkest, scheme.text, 40));
        } else {
            // The lightest pixel is the one least mixed with the dark background, so it comes
            // nearest to the real text colour.
            QVERIFY(near(look.lightest, selected ? scheme.highlightedText : scheme.text, 40));
        }
        // 2 px from the left and top edges, give or take the letter's own bearing.
        QVERIFY2(look.textTopLeft.x() >= 2 && look.textTopLeft.x() <= 3.5,
                 qPrintable(QString::number(look.textTopLeft.x())));
        // The ascent reaches above the capitals, so their top lies lower than the top of the line.
        // With an ascent of 12 and capitals 9 high, the first text pixel may be from 2 to 6.5 px
        // below the cell's edge.
        const QFontMetrics metrics = fixture.history()->fontMetrics();
        QVERIFY2(look.textTopLeft.y() >= 2 && look.textTopLeft.y() <= 2 + metrics.ascent() - metrics.capHeight() + 1.5,
                 qPrintable(QString::number(look.textTopLeft.y())));
    }
    // Screen readers read the cells from the model.
    QCOMPARE(fixture.history()->model()->index(row - 1, HistoryModel::ColumnResult).data().toString(), result);
}

void TestHistoryView::coloursFollowTheLanguageInForce()
{
    // Each result stands in Czech and then in English, so the coloured and plain rows change
    // places when the language does.
    const QStringList results{"v pořádku", "sent", "chyba přenosu", "failed", "zastaveno", "stopped"};
    for (const QString &result : results)
        fixture.historyModel()->append(HistoryRowOf("1", "f", "", result));
    fixture.showHistoryPage();
    setScheme(Light);
    fixture.history()->selectionModel()->clearSelection();
    fixture.history()->clearFocus();
    // Each call grabs a new picture, so it shows the colours in force at that moment.
    auto colours = [this, &results] {
        const QImage image = picture();
        QStringList names;
        for (int row = 0; row < results.size(); ++row) {
            // Column 1 holds the single letter "f", well clear of the place where lookAt reads the
            // background.
            const QRect cell = fixture.history()->visualRect(fixture.history()->model()->index(row, 1));
            names << lookAt(image, cell, true).background.name();
        }
        return names;
    };
    const QString base = Light.base.name(), sent = HistoryDelegate::SentColor.name(),
                  failed = HistoryDelegate::FailedColor.name(), stopped = HistoryDelegate::StoppedColor.name();
    // Without the translator the source texts are in force, so the Czech rows are coloured and the
    // English ones are not.
    QCOMPARE(colours(), (QStringList{sent, base, failed, base, stopped, base}));

    int paints = 0;
    struct PaintCounter : QObject
    {
        int &count;
        explicit PaintCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Adds 1 for a paint event. The false below lets the event go on to the viewport,
            // which still has to draw.
            count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    // Put on after the first picture, as grabbing paints the viewport and would be counted.
    fixture.history()->viewport()->installEventFilter(&counter);
    EnglishResults english;
    QCoreApplication::installTranslator(&english);
    // The rows are drawn again in the colours of the new language.
    QTRY_VERIFY(paints > 0);
    // The stored texts are unchanged; what they are compared with has become English, so rows 2, 4
    // and 6 are coloured now.
    QCOMPARE(colours(), (QStringList{base, sent, base, failed, base, stopped}));
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(colours(), (QStringList{sent, base, failed, base, stopped, base}));
}

void TestHistoryView::aboutBoxThenFocusOnTheGrid_data()
{
    QTest::addColumn<bool>("historyPage");
    QTest::newRow("queue page") << false;
    QTest::newRow("history page") << true;
}

void TestHistoryView::aboutBoxThenFocusOnTheGrid()
{
    QFETCH(bool, historyPage);
    if (historyPage)
        fixture.showHistoryPage();
    // With the focus on neither grid beforehand, the last check can only pass if the focus was
    // really moved.
    fixture.pages()->setFocus(); // elsewhere before
    DialogAnswerer answers;
    QWidget *owner = nullptr;
    answers.then([&](QDialog *dialog) {
        owner = dialog->parentWidget();
        dialog->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    });
    fixture.action("ActionAbout")->trigger();
    QCOMPARE(answers.shown, QStringList{QStringLiteral("O aplikaci...")});
    QCOMPARE(owner, fixture.form.get());
    // The form's own focusWidget is asked, which works even when the window is not the active one.
    // The focus goes to the grid of the page that is shown.
    QCOMPARE(fixture.form->focusWidget(), historyPage ? fixture.history() : fixture.files());
}

// Creates the application object that widgets need, then runs the private slots of the class as
// tests.
QTEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
