// SPDX-License-Identifier: GPL-3.0-or-later

#include "buildconfig.h"
#include "checks/version.h"
#include "support/dialoganswerer.h"
#include "core/definitions.h"
#include "ui/aboutbox.h"
#include "ui/forminfo.h"
#include "ui/formsettings.h"
#include "ui/formupdate.h"
#include "ui/linklabel.h"
#include "ui/missingfilesdialog.h"
#include "ui/webaddress.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

// Receives what the program asks the desktop to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Addresses in the order they were asked for. Tests compare the whole list, so an extra,
    // missing or swapped opening fails.
    QList<QUrl> opened;

public Q_SLOTS:
    // setUrlHandler finds this slot by the string "open" at run time, so a rename here still
    // compiles but the addresses would stop arriving.
    void open(const QUrl &url) { opened << url; }
};

// Records a widget's text or background at every paint.
class PaintRecorder : public QObject
{
public:
    // The probe runs at paint time, not now, so whatever it captures has to outlive this object.
    explicit PaintRecorder(std::function<QString()> probe) : probe(std::move(probe)) {}
    // Values in paint order with neighbouring repeats folded: paints of A, A, B, A give A, B, A.
    QStringList seen;

protected:
    // Runs before the widget handles the event. Returning false lets the paint go on, so recording
    // does not change what is drawn.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The number of repaints is up to the platform, so a value counts only when it differs
        // from the last one recorded.
        if (event->type() == QEvent::Paint && (seen.isEmpty() || seen.last() != probe()))
            seen << probe();
        return false;
    }

private:
    // Reads the watched state as text. Called only for paint events.
    std::function<QString()> probe;
};

// Drives the dialogs through mouse, keyboard and the accessibility interface, and checks what they
// show, copy and open. Dialogs shown with show() are checked directly; those run through
// DialogRunner::exec block, so their steps sit in a DialogAnswerer callback that stores what it
// saw in locals, and the checks follow once the dialog has closed. Web addresses end up in
// recorder, which is shared by all tests.
class TestDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each test and each data row, so a row sees only the addresses it
    // opened itself.
    void init() { recorder.opened.clear(); }

    // Qt Test pairs a slot with the one named the same plus _data and runs it once for each row.
    // The two names have to stay in step.
    void infoWindowCopiesWithFeedback_data();
    void infoWindowCopiesWithFeedback();
    void infoWindowKeys_data();
    void infoWindowKeys();
    void missingFilesWindowListsThemAll();
    void aboutBoxShowsVersionAndOpensItsLinks();
    void onlyWebAddressesAreOpened_data();
    void onlyWebAddressesAreOpened();
    void updateWindowShowsTheNews();
    void enterDoesWhatTheFocusShows_data();
    void enterDoesWhatTheFocusShows();
    void linksShowAFocusMark();
    void screenReadersFindNamesAndLinks_data();
    void screenReadersFindNamesAndLinks();
    void updateWindowCentresItsLabels_data();
    void updateWindowCentresItsLabels();

private:
    // A member, so that it lives as long as the handlers registered in initTestCase point to it.
    UrlRecorder recorder;
};

// Diverts web addresses to the recorder for the whole run, so that clicking a link starts no
// browser.
void TestDialogs::initTestCase()
{
    // Handlers are kept per scheme. An address with some other scheme would bypass the recorder.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
}

// Takes the handlers back before the recorder they point to is destroyed.
void TestDialogs::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// What is filled in, what the user adds, and what has to be on the clipboard after the copy
// button.
void TestDialogs::infoWindowCopiesWithFeedback_data()
{
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("copied");
    // CR LF comes back as a single LF, and the blank line in the middle and the final line break
    // are kept.
    QTest::newRow("addresses") << "http://a/1\r\n\r\nhttp://a/3\r\n" << "" << "http://a/1\n\nhttp://a/3\n";
    QTest::newRow("empty text still gives feedback") << "" << "" << "";
    QTest::newRow("the user's edit is copied") << "http://a/1" << "x" << "http://a/1x";
}

// Copying answers with a changed caption and a coloured text background for a moment. Both are
// back to normal by the time the click returns, so looking afterwards would show nothing; the
// paint recorders catch the states in between.
void TestDialogs::infoWindowCopiesWithFeedback()
{
    QFETCH(QString, filled);
    QFETCH(QString, typed);
    QFETCH(QString, copied);
    TFormInfo window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Informační okno"));
    window.FillInfo(filled);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *memo = window.findChild<QPlainTextEdit *>(QStringLiteral("MemoInfo"));
    auto *copy = window.findChild<QPushButton *>(QStringLiteral("ButtonCopy"));
    QCOMPARE(copy->text(), QStringLiteral("Do schránky"));
    QCOMPARE(copy->toolTip(), QStringLiteral("Zkopírovat celý text do systémové schránky"));
    if (!typed.isEmpty()) {
        // Typing goes in at the cursor, and the expected text has the addition at the end.
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, typed);
    }
    // A different text beforehand proves that the click wrote the clipboard. In the empty row it
    // has to be replaced by nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));

    // Installed only once the window is on screen, so the paints of its first appearance are not
    // in the list.
    PaintRecorder captions([copy] { return copy->text(); });
    copy->installEventFilter(&captions);
    // Taken before the click, as the colour the flash is compared with.
    const QColor highlight = window.palette().color(QPalette::Highlight);
    PaintRecorder flash([memo, highlight] {
        return memo->palette().color(QPalette::Base) == highlight ? QStringLiteral("flash") : QStringLiteral("plain");
    });
    // A QPlainTextEdit draws its text on the viewport, so that is where the paint events of the
    // background arrive.
    memo->viewport()->installEventFilter(&flash);
    // The checks below follow without waiting, so both changes have to be painted before click()
    // returns.
    copy->click();

    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // The changed caption first, then the usual one. A caption set but not painted would be
    // missing here.
    QCOMPARE(captions.seen, (QStringList{"Zkopírováno", "Do schránky"}));
    QCOMPARE(flash.seen, (QStringList{"flash", "plain"}));
    QVERIFY(window.isVisible());
}

// One row for each way of leaving the window, with the dialog result and the text expected
// afterwards.
void TestDialogs::infoWindowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("result"); // -1: still open
    // Content of the text field after the key, which shows whether the key also edited it.
    QTest::addColumn<QString>("text");
    // Escape closes without OK and leaves the clipboard as it was.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << int(QDialog::Rejected) << "http://a/9";
    // Enter in the text presses OK; Shift+Enter breaks the line.
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << int(QDialog::Accepted) << "http://a/9";
    // The keypad key has its own key code and modifier, so the Return row does not cover it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(QDialog::Accepted)
                                  << "http://a/9";
    // The window stays open and the text gains exactly one line break at its end.
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << -1 << "http://a/9\n";
    // No key: the close box, which closes it without OK.
    QTest::newRow("close box") << 0 << int(Qt::NoModifier) << int(QDialog::Rejected) << "http://a/9";
}

// Sends one key to the text field of a running dialog. The callback runs while exec() blocks, and
// the values it collects are compared after exec() has returned.
void TestDialogs::infoWindowKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, result);
    QFETCH(QString, text);
    TFormInfo window;
    window.FillInfo(QStringLiteral("http://a/9"));
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
    // Filled by the callback, which runs before exec() returns, so these locals are still alive
    // when it writes to them.
    bool open = false;
    QString shown;
    DialogAnswerer answers;
    answers.then([&](QDialog *dialog) {
        auto *memo = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MemoInfo"));
        memo->setFocus();
        // With the cursor at the end, the line break of the Shift+Enter row lands after the
        // address and not before it.
        memo->moveCursor(QTextCursor::End);
        // Key 0 marks the close box row, where the dialog is closed without any key.
        if (key)
            QTest::keyClick(memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        else
            dialog->close();
        // Read before done() below, which would hide the dialog in any case.
        open = dialog->isVisible();
        shown = memo->toPlainText();
        // A dialog that survived the key would keep exec() waiting. The -1 becomes its result and
        // matches the result column; QDialog's own codes are 0 and 1.
        if (open)
            dialog->done(-1);
    });
    QCOMPARE(DialogRunner::exec(&window), result);
    QCOMPARE(open, result == -1);
    QCOMPARE(shown, text);
    // Holds for the accepted rows too: OK closes the window without copying.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own"));
    QCOMPARE(answers.unexpected, 0);
}

// Shows a list far longer than the window, then copies all of it and a selection of it, both
// through the clipboard.
void TestDialogs::missingFilesWindowListsThemAll()
{
    QStringList files;
    // Enough rows to need scrolling, with a letter beyond ASCII in each path.
    for (int i = 0; i < 20000; ++i)
        files << QStringLiteral("/home/jana/chybí/soubor %1.txt").arg(i);
    MissingFilesDialog window;
    window.setFiles(files);
    QCOMPARE(window.windowTitle(), QStringLiteral("Chybějící soubory"));
    // The number in the message comes from the length of the list.
    QCOMPARE(window.text(), QStringLiteral("Těchto 20000 souborů neexistuje.\nNebudou odeslány."));
    QCOMPARE(window.files(), files);

    DialogAnswerer answers;
    QString copiedAll;
    QString copiedSelection;
    // Stays 0 if all rows fit or if the callback does not get that far; both fail the check below.
    int scrollRange = 0;
    answers.then([&](QDialog *shown) {
        // The scroll range depends on the laid out size of the list. A failed QVERIFY in here
        // leaves only the callback, not the test.
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        auto *list = shown->findChild<QListView *>(QStringLiteral("ListFiles"));
        scrollRange = list->verticalScrollBar()->maximum();
        shown->findChild<QPushButton *>(QStringLiteral("ButtonCopy"))->click();
        copiedAll = QGuiApplication::clipboard()->text();
        // Two rows chosen, then Ctrl+C in the list: those two only.
        list->setFocus();
        // Row 7 is selected before row 3, while the copied text is expected in list order. The
        // Select flag adds to the selection, so the second call keeps the first row.
        list->selectionModel()->select(list->model()->index(7, 0), QItemSelectionModel::Select);
        list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        copiedSelection = QGuiApplication::clipboard()->text();
        // Ends exec() with Accepted, so it has to come after both copies.
        shown->findChild<QPushButton *>(QStringLiteral("ButtonOK"))->click();
    });
    QCOMPARE(DialogRunner::exec(&window), int(QDialog::Accepted));
    QVERIFY(scrollRange > 0);
    // Each path is followed by a line break, the last one too: two files a and b would give
    // "a\nb\n".
    QCOMPARE(copiedAll, files.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // List order, 3 before 7, and not the order of selection.
    QCOMPARE(copiedSelection, files[3] + QLatin1Char('\n') + files[7] + QLatin1Char('\n'));
    QCOMPARE(answers.unexpected, 0);
}

// Clicks each link and the logo once and uses one link from the keyboard, gathering the expected
// addresses along the way. One comparison at the end covers both addresses and order.
void TestDialogs::aboutBoxShowsVersionAndOpensItsLinks()
{
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("O aplikaci..."));
    // Compared with the version function and not a fixed text, so a new version needs no change
    // here.
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("Version"))->text(), FileVersionText());
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("ProductName"))->text(), QStringLiteral("Parcelo Uploader"));
    QVERIFY(box.findChild<QPushButton *>(QStringLiteral("OKButton"))->isDefault());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    struct Link
    {
        const char *name;
        const char *text;
        const char *url;
    };
    const Link links[] = {{"JvLabelAuthor", "Oxbend", PARCELO_AUTHOR_URL},
                          {"JvLabelWiki", "Nápověda", PARCELO_HELP_URL},
                          {"JvLabelForum", "Diskuzní fórum o programu", PARCELO_FORUM_URL}};
    // Grows with each click below and ends with five addresses, the forum twice.
    QList<QUrl> expected;
    for (const Link &link : links) {
        auto *label = box.findChild<LinkLabel *>(QString::fromLatin1(link.name));
        // findChild returns null for an unknown name, and the next lines use the pointer.
        QVERIFY(label);
        QCOMPARE(label->text(), QString::fromUtf8(link.text));
        // Plain text keeps the label from reading its caption as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QTest::mouseClick(label, Qt::LeftButton);
        expected << QUrl(QString::fromLatin1(link.url));
    }
    QCOMPARE(box.findChild<LinkLabel *>(QStringLiteral("JvLabelAuthor"))->toolTip(), QStringLiteral("autor programu"));
    // The logo acts as a link too. Its address follows those of the three labels in the expected
    // order.
    QTest::mouseClick(box.findChild<QLabel *>(QStringLiteral("ProgramIcon")), Qt::LeftButton);
    expected << QUrl(QStringLiteral(PARCELO_HOME_PAGE_URL));
    // Keyboard users reach a link too.
    auto *forum = box.findChild<LinkLabel *>(QStringLiteral("JvLabelForum"));
    forum->setFocus();
    // Space on the focused link opens the forum a second time, after the mouse click in the loop.
    QTest::keyClick(forum, Qt::Key_Space);
    expected << QUrl(QStringLiteral(PARCELO_FORUM_URL));
    QCOMPARE(recorder.opened, expected);
    QVERIFY(box.isVisible()); // the box stays open
}

// Only http and https with a host are to be opened. Each refused row breaks one part of that rule.
void TestDialogs::onlyWebAddressesAreOpened_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://127.0.0.1:8080/f/1/a.txt" << true;
    QTest::newRow("https") << "https://parcelo.example/x" << true;
    // QUrl turns the scheme into lower case while parsing, so this counts as http.
    QTest::newRow("upper-case scheme") << "HTTP://parcelo.example/x" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("custom scheme") << "x-exec://run" << false;
    // The scheme is right but the host between the slashes is empty, so the scheme alone is not
    // enough.
    QTest::newRow("no host") << "http:///etc" << false;
    // Has no scheme at all.
    QTest::newRow("garbage") << "OK\r\nnot an address" << false;
}

// Checks the return value and the effect. The recorder alone would miss a refused scheme that it
// does not handle.
void TestDialogs::onlyWebAddressesAreOpened()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QCOMPARE(OpenWebAddress(QUrl(address)), opened);
    // Exactly one, so an address opened twice fails as well.
    QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
}

// Fills the update window once and checks its texts, colours and positions, then opens the
// download link.
void TestDialogs::updateWindowShowsTheNews()
{
    TFormUpdate window;
    // The first entry of the list repeats the version and is left out of the news: 1.2, A, B
    // becomes A and B with a blank line between them.
    window.Fill(QStringLiteral("1.1.1.122"), QStringLiteral("1.2"), {"1.2", "A", "B", "<b>C</b>"},
                QStringLiteral("http://127.0.0.1:9/Parcelo_Uploader-linux.tar.gz"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Parcelo Uploader - Aktualizace"));
    auto *current = window.findChild<QLabel *>(QStringLiteral("LabelCurrent"));
    auto *fresh = window.findChild<QLabel *>(QStringLiteral("LabelNew"));
    QCOMPARE(current->text(), QStringLiteral("Používáte verzi 1.1.1.122. Je k dispozici nová verze"));
    QCOMPARE(fresh->text(), QStringLiteral("1.2"));
    QCOMPARE(fresh->textFormat(), Qt::PlainText);
    QCOMPARE(fresh->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(fresh->font().bold());
    // Checked before show(), so the labels have to be in place as soon as the window is filled.
    // The division drops half a pixel: a label of 101 in a window of 300 sits at 99.
    for (QLabel *label : {current, fresh})
        QCOMPARE(label->x(), (window.width() - label->width()) / 2);
    QCOMPARE(current->y(), 24);
    QCOMPARE(fresh->y(), 40);
    // News as plain text, never markup from the server.
    QCOMPARE(window.findChild<QPlainTextEdit *>(QStringLiteral("MemoNews"))->toPlainText(),
             QStringLiteral("A\n\nB\n\n<b>C</b>"));
    QVERIFY(window.findChild<QPlainTextEdit *>(QStringLiteral("MemoNews"))->isReadOnly());
    auto *link = window.findChild<LinkLabel *>(QStringLiteral("LinkUpdateURL"));
    QCOMPARE(link->text(), QStringLiteral("Stáhnout novou verzi"));
    QVERIFY(link->font().bold() && link->font().underline());
    // Counted from the link's parent widget, which need not be the window itself.
    QCOMPARE(link->pos(), QPoint(126, 6));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(link, Qt::LeftButton);
    // The address given to Fill, opened exactly once and unchanged.
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/Parcelo_Uploader-linux.tar.gz"))});
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("ButtonCancel"))->text(), QStringLiteral("Zavřít"));
}

namespace {

// Builds a dialog filled with small fixed data from the name in the data rows. Any name not listed
// gives the About box, which the rows call "about". The caller owns the result.
std::unique_ptr<QDialog> makeDialog(const QString &name)
{
    if (name == QLatin1String("settings"))
        return std::make_unique<TFormSettings>();
    if (name == QLatin1String("information")) {
        auto window = std::make_unique<TFormInfo>();
        // The CR LF at the end lets the copy row check that it reaches the clipboard as a plain
        // LF.
        window->FillInfo(QStringLiteral("http://a/1\r\n"));
        return window;
    }
    if (name == QLatin1String("update")) {
        auto window = std::make_unique<TFormUpdate>();
        // The list starts with the version again, so the news itself is just A.
        window->Fill(QStringLiteral("0.1.0.1"), QStringLiteral("0.2"), {QStringLiteral("0.2"), QStringLiteral("A")},
                     QStringLiteral("http://127.0.0.1:9/package.tar.gz"));
        return window;
    }
    if (name == QLatin1String("missing files")) {
        auto window = std::make_unique<MissingFilesDialog>();
        window->setFiles({QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")});
        return window;
    }
    return std::make_unique<TAboutBox>();
}

// Any result other than Accepted counts as rejected.
const char *resultName(int result)
{
    return result == QDialog::Accepted ? "accepted" : "rejected";
}

} // namespace

// Each row presses Tab a number of times and then one key. The counts follow the tab order, so a
// new control in a dialog shifts the rows after it.
void TestDialogs::enterDoesWhatTheFocusShows_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused"); // before the key
    QTest::addColumn<QString>("opened");  // the address the key opened
    QTest::addColumn<QString>("outcome"); // "open", "accepted" or "rejected"
    // An int, because the column is declared as int and QTest rejects a row whose value has
    // another type.
    const int enter = Qt::Key_Return;
    // Built from ApiHost() when the rows are made, so it follows the configured host.
    const QString registration = QStringLiteral("http://") + ApiHost() + QStringLiteral("/registrace/");
    QTest::newRow("About: OK first, Enter closes") << "about" << 0 << enter << "OKButton" << "" << "accepted";
    QTest::newRow("About: the logo by Tab") << "about" << 1 << enter << "ProgramIcon" << PARCELO_HOME_PAGE_URL << "open";
    QTest::newRow("About: author by Tab, Space") << "about" << 2 << int(Qt::Key_Space) << "JvLabelAuthor"
                                                 << PARCELO_AUTHOR_URL << "open";
    QTest::newRow("About: forum by Tab") << "about" << 4 << enter << "JvLabelForum" << PARCELO_FORUM_URL << "open";
    // The full circle is OK, logo, author, help, forum and OK again, which takes five Tabs.
    QTest::newRow("About: round to OK") << "about" << 5 << enter << "OKButton" << "" << "accepted";
    QTest::newRow("information: Enter in the text") << "information" << 0 << enter << "MemoInfo" << ""
                                                    << "accepted";
    QTest::newRow("information: copy by Tab") << "information" << 1 << enter << "ButtonCopy" << "" << "open";
    QTest::newRow("information: OK by Tab") << "information" << 2 << enter << "ButtonOK" << "" << "accepted";
    // Enter presses the focused button, and this one closes the window without accepting.
    QTest::newRow("update: Close first") << "update" << 0 << enter << "ButtonCancel" << "" << "rejected";
    QTest::newRow("update: the link by Tab") << "update" << 1 << enter << "LinkUpdateURL"
                                             << "http://127.0.0.1:9/package.tar.gz" << "open";
    QTest::newRow("missing files: Enter in the list") << "missing files" << 0 << enter << "ListFiles" << ""
                                                      << "accepted";
    QTest::newRow("missing files: copy by Tab") << "missing files" << 1 << enter << "ButtonCopy" << "" << "open";
    QTest::newRow("missing files: OK by Tab") << "missing files" << 2 << enter << "ButtonOK" << "" << "accepted";
    QTest::newRow("settings: Enter in a field") << "settings" << 0 << enter << "LabeledEditUser" << "" << "accepted";
    // Two Tabs from the user name: first the password, then the link.
    QTest::newRow("settings: the registration link") << "settings" << 2 << enter << "LinkRegURL" << registration
                                                     << "open";
}

// Checks that Enter or Space acts on the focused control and not just on the default button. The
// outcome is "open" if the dialog outlived the key, otherwise its result.
void TestDialogs::enterDoesWhatTheFocusShows()
{
    QFETCH(QString, dialog);
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(QString, focused);
    QFETCH(QString, opened);
    QFETCH(QString, outcome);
    const std::unique_ptr<QDialog> window = makeDialog(dialog);
    QString focusBeforeKey;
    bool openAfterKey = false;
    DialogAnswerer answers;
    answers.then([&](QDialog *shown) {
        // Real key events to whatever has the focus, as a keyboard would.
        QVERIFY(QTest::qWaitForWindowActive(shown));
        // The focus moves with each Tab, so the receiver is looked up again every time.
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stored before the key, which may close the dialog and take the focus away.
        focusBeforeKey = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        openAfterKey = shown->isVisible();
        // Only ends exec(). This result is ignored, since the outcome is then "open".
        if (openAfterKey)
            shown->done(QDialog::Rejected);
    });
    const int result = DialogRunner::exec(window.get());
    QCOMPARE(focusBeforeKey, focused);
    QCOMPARE(openAfterKey ? QStringLiteral("open") : QString::fromLatin1(resultName(result)), outcome);
    // An empty address in the row means that nothing at all may have been opened.
    QCOMPARE(recorder.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    // Enter on the copy button has to copy as a click would. The filled CR LF arrives as LF.
    if (dialog == QLatin1String("information") && focused == QLatin1String("ButtonCopy"))
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://a/1\n"));
}

// Compares pictures of one link without the focus, with it and without it again, so the mark has
// to appear and also vanish completely.
void TestDialogs::linksShowAFocusMark()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto *author = box.findChild<LinkLabel *>(QStringLiteral("JvLabelAuthor"));
    // Taken while the focus is still on the OK button.
    const QImage unfocused = author->grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The first Tab reaches the logo, the second the author link.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), author);
    const QImage focused = author->grab().toImage();
    // A mark that changed the size of the label would move what is around it.
    QCOMPARE(focused.size(), unfocused.size());
    QVERIFY(focused != unfocused);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(!author->hasFocus());
    QCOMPARE(author->grab().toImage(), unfocused);
}

// Names the links expected in each dialog, in the order in which the accessibility tree lists
// them.
void TestDialogs::screenReadersFindNamesAndLinks_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("links"); // object names
    QTest::newRow("About") << "about" << QStringList{"ProgramIcon", "JvLabelAuthor", "JvLabelWiki", "JvLabelForum"};
    QTest::newRow("settings") << "settings" << QStringList{"LinkRegURL"};
    QTest::newRow("update") << "update" << QStringList{"LinkUpdateURL"};
    QTest::newRow("information") << "information" << QStringList{};
    QTest::newRow("missing files") << "missing files" << QStringList{};
}

// Walks the accessibility tree of a dialog, checks that its controls have names and gathers the
// links, then presses each link through its accessible action.
void TestDialogs::screenReadersFindNamesAndLinks()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, links);
    QAccessible::setActive(true);
    const std::unique_ptr<QDialog> window = makeDialog(dialog);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // Every control a screen reader can land on has a name.
    QStringList foundLinks;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            // An invisible node is skipped together with everything below it.
            if (!child || child->state().invisible)
                continue;
            const QAccessible::Role role = child->role();
            // Nodes without an object of their own are reported by the number of their role.
            const QString what = child->object() ? child->object()->objectName() : QString::number(role);
            // Other roles may go without a name, but the walk still goes down into them.
            switch (role) {
            case QAccessible::PushButton:
            case QAccessible::CheckBox:
            case QAccessible::EditableText:
            case QAccessible::StaticText:
            case QAccessible::Link:
            case QAccessible::Grouping:
                // A failure returns from this call of the lambda only. The outer levels notice it
                // through currentTestFailed() below.
                QVERIFY2(!child->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(what + QLatin1String(" has no name")));
                break;
            default:
                break;
            }
            if (role == QAccessible::Link)
                foundLinks << what;
            walk(child);
            // Stops the remaining levels of the walk after a failure, so one missing name is
            // reported once.
            if (QTest::currentTestFailed())
                return;
        }
    };
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window.get());
    QCOMPARE(root->role(), QAccessible::Dialog);
    QCOMPARE(root->text(QAccessible::Name), window->windowTitle());
    walk(root);
    // The failure happened inside the lambda, so the test itself has to leave here.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(foundLinks, links);

    // A link says where it goes, and a screen reader's "press" opens it.
    for (const QString &name : links) {
        auto *link = window->findChild<LinkLabel *>(name);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(link);
        QCOMPARE(node->text(QAccessible::Description), link->address().toString());
        QVERIFY(node->state().focusable);
        QAccessibleActionInterface *actions = node->actionInterface();
        QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Drops the address of the previous link, so that each one is compared alone.
        recorder.opened.clear();
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(recorder.opened, QList<QUrl>{link->address()});
    }
}

// Texts of different lengths, since the labels are as wide as what they say.
void TestDialogs::updateWindowCentresItsLabels_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("announced");
    QTest::newRow("short") << "1.1.1.122" << "1.2";
    // One character fewer for the running version and one more for the announced one, so both
    // label widths change.
    QTest::newRow("one character more") << "1.1.1.12" << "1.23";
    // 60 and 80 digits, so the window has to grow and the labels have to be centred in the new
    // width.
    QTest::newRow("wider than the window") << QString(60, QLatin1Char('9')) << QString(80, QLatin1Char('8'));
}

// Checks width and position straight after Fill, without showing the window.
void TestDialogs::updateWindowCentresItsLabels()
{
    QFETCH(QString, running);
    QFETCH(QString, announced);
    TFormUpdate window;
    window.Fill(running, announced, {announced}, QStringLiteral("http://127.0.0.1:9/package"));
    for (const char *name : {"LabelCurrent", "LabelNew"}) {
        auto *label = window.findChild<QLabel *>(QLatin1String(name));
        // As wide as its text, and centred to the pixel, also when the
        // window had to grow for it.
        QCOMPARE(label->width(), label->sizeHint().width());
        // Doubling avoids the half pixel. In a window of 301 a label of 100 at x 100 gives -1,
        // which passes; in a window of 300 at x 101 it gives 2, which fails.
        QVERIFY2(qAbs(2 * label->x() + label->width() - window.width()) <= 1,
                 qPrintable(QStringLiteral("%1 at %2, %3 wide").arg(QLatin1String(name)).arg(label->x()).arg(label->width())));
    }
}

// Supplies main() with a QApplication. The moc file follows because classes with Q_OBJECT are
// defined in this source file.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
