// SPDX-License-Identifier: GPL-3.0-or-later

// The interface language: the language menu, the catalogues of the build,
// Qt's own catalogues, and every window in the language chosen (the real
// program's choice at start-up: tests/program/tst_programlanguage.cpp).

#include "checks/version.h"
#include "core/datetimetext.h"
#include "core/definitions.h"
#include "core/format.h"
#include "core/historymodel.h"
#include "core/languageswitch.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "core/userprompt.h"
#include "support/dialoganswerer.h"
#include "support/mainformfixture.h"
#include "support/testfiles.h"
#include "ui/applicationtitle.h"
#include "ui/formsettings.h"
#include "ui/formupdate.h"
#include "ui/historydelegate.h"
#include "ui/shutdowndlg.h"
#include "upload/sendingtally.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTabBar>
#include <QToolButton>

#include <map>

namespace {

// What the main window shows, each text under a name of its own.
using Texts = std::map<QString, QString>;

// Object names of the menus in the menu bar. windowTexts() records their titles, and the
// accelerator test claims their letters first, before the tool bar, the pages and the label. A
// name added here is also compared in the second reading of the window's texts.
const char *const Menus[] = {"MenuSoubor", "MenuPrenos", "MenuJazyk", "MenuNapoveda"};
// The order matters: windowTexts() joins the four texts with "|" into one "status" entry, so the
// expected English string reads "Disconnected|Speed:|Transferred:|Time left:" from panel 0 to
// panel 3.
const char *const StatusPanels[] = {"StatusPanel0", "StatusPanel1", "StatusPanel2", "StatusPanel3"};

// Sets an environment variable for the length of a scope and puts the earlier state back at its
// end. A variable that was not set is removed again rather than left empty, so later tests see the
// environment as it was.
class EnvironmentVariable
{
public:
    // The old state has to be read before the body overwrites it. Members are initialised in the
    // order of their declaration, so both "had" and "old" are taken while the variable still holds
    // its earlier value.
    EnvironmentVariable(const char *name, const QByteArray &value)
        : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentVariable()
    {
        // The flag is needed because qgetenv() returns an empty array both for a variable that is
        // not set and for one set to an empty string; "old" alone could not tell which of the two
        // to restore.
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    // A copy would restore the variable a second time, possibly after other code had given it a
    // new value, so one object stands for one change.
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

private:
    // The pointer is kept, not the characters, and the destructor uses it again, so the name must
    // outlive the object. The string literals passed in this file do.
    const char *name;
    bool had;
    QByteArray old;
};

// The accelerator letter of a text ("&&" is a plain ampersand), and how many
// marks it holds.
std::pair<QChar, int> acceleratorOf(QString text)
{
    // Doubled marks go first, or the search below would take the first half of "&&" for an
    // accelerator. "R&&D &x" becomes "RD &x", which gives the letter x and one mark.
    text.replace(QStringLiteral("&&"), QString());
    const int at = int(text.indexOf(QLatin1Char('&')));
    // A text without a mark, or with the mark as its last character, gives a null QChar. The
    // letter is lowered so that "&File" and "&find" count as the same key, and the number of marks
    // lets the caller refuse a text with two of them.
    return {at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar(), int(text.count(QLatin1Char('&')))};
}

} // namespace

// Tests for texts that depend on the language in force. There is no common init(): a test that
// needs the main window starts it itself, with or without a stored language code, while the tests
// of plain texts and of the countdown dialog call SwitchLanguage() alone. cleanup() then stops the
// fixture and resets the language, so no test may count on what an earlier one chose.
class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    // Qt Test pairs a slot with its data by the "_data" ending of the name and runs the slot once
    // per row, with cleanup() after each row. Renaming one of the pair without the other leaves
    // the test without its rows.
    void switchChangesTheWholeWindowAtOnce_data();
    void switchChangesTheWholeWindowAtOnce();
    void codeWithoutCatalogueShowsCzech_data();
    void codeWithoutCatalogueShowsCzech();
    void unknownStoredCodeIsKeptAndWrittenBack();
    void systemLanguageFromTheEnvironment_data();
    void systemLanguageFromTheEnvironment();
    void acceleratorsDistinctInEveryMenu_data();
    void acceleratorsDistinctInEveryMenu();
    void qtButtonsFollowTheLanguage_data();
    void qtButtonsFollowTheLanguage();
    void dialogsOpenInTheLanguageInForce_data();
    void dialogsOpenInTheLanguageInForce();
    void historyRowsKeepTheirLanguage();
    void countedTextsInEveryLanguage_data();
    void countedTextsInEveryLanguage();
    void sendingSummaryCountsInEachLanguage_data();
    void sendingSummaryCountsInEachLanguage();
    void countdownCountsInEachLanguage_data();
    void countdownCountsInEachLanguage();
    void fileDialogListsInTheLanguage_data();
    void fileDialogListsInTheLanguage();
    void datesKeepTheSystemsFormInEveryLanguage();

private:
    // A start whose stored settings choose the language code, as written.
    bool startIn(const QString &code);
    // Returned by value, so a reading can be kept and compared with a later one after the window
    // has changed.
    Texts windowTexts() const;
    // The button the tool bar made for the action; its caption may differ from the action's menu
    // text.
    QToolButton *toolButton(const char *actionName) const;
    // Opens every dialog of the program in turn and records its texts.
    QStringList openEveryDialog();

    // One fixture serves the whole run: the program folder is set up once in initTestCase(), and
    // the main window comes and goes with start() and stop().
    MainFormFixture fixture;
};

// Checks what the other tests rest on before any of them runs. If it fails, Qt Test skips them,
// which is clearer than a long list of wrong texts.
void TestLanguage::initTestCase()
{
    QVERIFY(fixture.setUpProgramFolder());
    // The catalogues of the build lie beside the test program.
    QVERIFY(!CatalogueFileFor(QStringLiteral("sk")).isEmpty());
    QVERIFY(!CatalogueFileFor(QStringLiteral("en")).isEmpty());
    // "de" and "xx" serve below as codes without a catalogue. Should the build gain a German one,
    // this line fails first, and the tests and rows that use "de" need another code.
    QVERIFY(CatalogueFileFor(QStringLiteral("de")).isEmpty());
    QVERIFY(CatalogueFileFor(QStringLiteral("xx")).isEmpty());
}

// Runs after each data row, also after a failed one and after tests that never started the window.
// The language is program-wide state, so stopping the window alone would leave the chosen language
// for the next test.
void TestLanguage::cleanup()
{
    fixture.stop();
    // Back to the tests' own environment: no language set, Czech texts.
    SwitchLanguage(QString());
}

bool TestLanguage::startIn(const QString &code)
{
    // The code goes into the file exactly as given, so a row can also store something that is no
    // language code: "../en" becomes the line "language=../en". The result is the fixture's own
    // and has to be checked by the caller.
    return fixture.start({{QStringLiteral("settings.ini"), "[global]\r\nlanguage=" + code.toUtf8() + "\r\n"}});
}

QToolButton *TestLanguage::toolButton(const char *actionName) const
{
    auto *bar = fixture.child<QToolBar>("ActionMainToolBar");
    // The cast gives null when the tool bar shows something other than a button for the action.
    // The callers in windowTexts() use the result without a check, so they may name only actions
    // that have a button.
    return qobject_cast<QToolButton *>(bar->widgetForAction(fixture.action(actionName)));
}

// Reads the texts off the live widgets and models rather than translating anything itself, so a
// widget that was not retranslated shows up with its old text. The keys are the names used in the
// expected tables; a key expected there must be filled in here.
Texts TestLanguage::windowTexts() const
{
    Texts texts;
    for (const char *name : Menus)
        texts[QLatin1String(name)] = fixture.child<QMenu>(name)->title();
    for (const char *name : {"ActionPridatSoubor", "ActionClearFront", "ActionShutdownAfter", "ActionLangSystem",
                             "ActionLangSK", "FileExit"})
        texts[QLatin1String(name)] = fixture.action(name)->text();
    // Tool bar: the caption and the tooltip shown on the button itself.
    for (const char *name : {"ActionPridatSoubor", "ActionMoveUp", "ActionSetup"}) {
        // Read from the button because the caption there is not the menu text: the English menu
        // item is "&Add File(s)...", with an accelerator, while its button says "Add File(s)..."
        // without one.
        texts[QLatin1String("tool ") + QLatin1String(name)] = toolButton(name)->text();
        texts[QLatin1String("tip ") + QLatin1String(name)] = toolButton(name)->toolTip();
    }
    texts[QStringLiteral("tip FileExit")] = fixture.action("FileExit")->toolTip();
    QTabWidget *pages = fixture.pages();
    texts[QStringLiteral("page 0")] = pages->tabText(0);
    texts[QStringLiteral("page 1")] = pages->tabText(1);
    const QAbstractItemModel *queue = fixture.files()->model();
    const QAbstractItemModel *history = fixture.history()->model();
    // The columns are joined into one entry, so a single comparison covers their order as well as
    // their texts: "No.|file|size" in English.
    texts[QStringLiteral("queue header")] = QStringList{queue->headerData(0, Qt::Horizontal).toString(),
                                                        queue->headerData(1, Qt::Horizontal).toString(),
                                                        queue->headerData(2, Qt::Horizontal).toString()}
                                                .join(QLatin1Char('|'));
    // Only the first column and column 3, the result, are taken from the history's header.
    texts[QStringLiteral("history header")] = QStringList{history->headerData(0, Qt::Horizontal).toString(),
                                                          history->headerData(3, Qt::Horizontal).toString()}
                                                  .join(QLatin1Char('|'));
    QStringList panels;
    for (const char *name : StatusPanels)
        panels << fixture.child<QLabel>(name)->text();
    texts[QStringLiteral("status")] = panels.join(QLatin1Char('|'));
    texts[QStringLiteral("queue totals")] = fixture.child<QLabel>("QueueTotals")->text();
    QStringList scrollButtons;
    // These two buttons are made by Qt's tab bar, not by the window, so they are looked up inside
    // the tab bar by object name. Their accessible names are what a screen reader announces, so
    // these are read instead of a caption.
    for (const char *name : {"ScrollLeftButton", "ScrollRightButton"})
        scrollButtons << pages->tabBar()->findChild<QToolButton *>(QLatin1String(name))->accessibleName();
    texts[QStringLiteral("scroll buttons")] = scrollButtons.join(QLatin1Char('|'));
    return texts;
}

// One row per language, each with the menu action to trigger, the code that must then be in force
// and the texts the window must show. Every key has to exist in windowTexts(), because the test
// reads it with at(), which throws for an unknown key.
void TestLanguage::switchChangesTheWholeWindowAtOnce_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("code");
    QTest::addColumn<Texts>("expected");
    // The queue holds one file of 2621440 bytes, which is 2.5 × 1024 × 1024 and so "2.5 MiB"; the
    // decimal mark is a point here and a comma in the other two rows. The Slovak menu item reads
    // "&Slovenčina" in all three rows, since that language is listed under its own name.
    QTest::newRow("English") << "ActionLangEN" << "en"
                             << Texts{{"MenuSoubor", "&File"},
                                      {"MenuPrenos", "&Transfer"},
                                      {"MenuJazyk", "&Language"},
                                      {"MenuNapoveda", "&Help"},
                                      {"ActionPridatSoubor", "&Add File(s)..."},
                                      {"ActionClearFront", "Clear &Queue"},
                                      {"ActionShutdownAfter", "Shut &Down After Transfer"},
                                      {"ActionLangSystem", "S&ystem Language"},
                                      {"ActionLangSK", "&Slovenčina"},
                                      {"FileExit", "E&xit"},
                                      {"tool ActionPridatSoubor", "Add File(s)..."},
                                      {"tip ActionPridatSoubor", "Add files to the queue"},
                                      {"tool ActionMoveUp", "Move Up"},
                                      {"tip ActionMoveUp", "Move up in the queue"},
                                      {"tool ActionSetup", "&Settings..."},
                                      {"tip ActionSetup", "Settings..."},
                                      {"tip FileExit", "Exit"},
                                      {"page 0", "File &Queue"},
                                      {"page 1", "Transfer H&istory"},
                                      {"queue header", "No.|file|size"},
                                      {"history header", "time|result"},
                                      {"status", "Disconnected|Speed:|Transferred:|Time left:"},
                                      {"queue totals", "1 file in the queue, 2.5 MiB"},
                                      {"scroll buttons", "Scroll Left|Scroll Right"}};
    QTest::newRow("Slovak") << "ActionLangSK" << "sk"
                            << Texts{{"MenuSoubor", "&Súbor"},
                                     {"MenuPrenos", "&Prenos"},
                                     {"MenuJazyk", "&Jazyk (Language)"},
                                     {"MenuNapoveda", "P&omocník"},
                                     {"ActionPridatSoubor", "&Pridať súbor(y) ..."},
                                     {"ActionClearFront", "V&yprázdniť front"},
                                     {"ActionShutdownAfter", "&Po prenose vypnúť"},
                                     {"ActionLangSystem", "S&ystémové nastavenie"},
                                     {"ActionLangSK", "&Slovenčina"},
                                     {"FileExit", "&Koniec"},
                                     {"tool ActionPridatSoubor", "Pridať súbor(y) ..."},
                                     {"tip ActionPridatSoubor", "Pridať súbor do frontu"},
                                     {"tool ActionMoveUp", "Nahor"},
                                     {"tip ActionMoveUp", "Posunúť vo fronte nahor"},
                                     {"tool ActionSetup", "Nas&tavenia..."},
                                     {"tip ActionSetup", "Nastavenia..."},
                                     {"tip FileExit", "Ukončí"},
                                     {"page 0", "&Front súborov"},
                                     {"page 1", "Zá&znam prenosu"},
                                     {"queue header", "č.|súbor|veľkosť"},
                                     {"history header", "čas|výsledok"},
                                     {"status", "Odpojený|Rýchlosť:|Prenesené:|Do konca:"},
                                     {"queue totals", "Vo fronte 1 súbor, 2,5 MiB"},
                                     {"scroll buttons", "Posunúť vľavo|Posunúť vpravo"}};
    // Czech is the language the texts are written in, so this row shows that the source texts come
    // back after a catalogue has been in use. The test switches to English first for this row, or
    // there would be nothing to change.
    QTest::newRow("Czech") << "ActionLangCS" << "cs"
                           << Texts{{"MenuSoubor", "&Soubor"},
                                    {"MenuPrenos", "&Přenos"},
                                    {"MenuJazyk", "&Jazyk (Language)"},
                                    {"MenuNapoveda", "&Nápověda"},
                                    {"ActionPridatSoubor", "&Přidat soubor(y) ..."},
                                    {"ActionClearFront", "V&yprázdnit frontu"},
                                    {"ActionShutdownAfter", "&Po přenosu vypnout"},
                                    {"ActionLangSystem", "S&ystémové nastavení"},
                                    {"ActionLangSK", "&Slovenčina"},
                                    {"FileExit", "&Konec"},
                                    {"tool ActionPridatSoubor", "Přidat soubor(y) ..."},
                                    {"tip ActionPridatSoubor", "Přidat soubor do fronty"},
                                    {"tool ActionMoveUp", "Nahoru"},
                                    {"tip ActionMoveUp", "Posunout ve frontě nahoru"},
                                    {"tool ActionSetup", "Nas&tavení..."},
                                    {"tip ActionSetup", "Nastavení..."},
                                    {"tip FileExit", "Ukončí"},
                                    {"page 0", "&Fronta souborů"},
                                    {"page 1", "Zá&znam přenosu"},
                                    {"queue header", "č.|soubor|velikost"},
                                    {"history header", "čas|výsledek"},
                                    {"status", "Odpojen|Rychlost:|Přeneseno:|Do konce:"},
                                    {"queue totals", "Ve frontě 1 soubor, 2,5 MiB"},
                                    {"scroll buttons", "Projíždět doleva|Projíždět doprava"}};
}

void TestLanguage::switchChangesTheWholeWindowAtOnce()
{
    QFETCH(QString, actionName);
    QFETCH(QString, code);
    // QFETCH is a macro and would split std::map<QString, QString> at its comma; the alias Texts
    // is a single argument.
    QFETCH(Texts, expected);
    QVERIFY(fixture.start());
    {
        // The append is made under the queue's lock, and the braces release it before the window
        // is used again.
        LockHold hold(QueueLock);
        fixture.queueModel()->append(QueueRowOf(QStringLiteral("/tmp/q1"), 2621440));
    }
    // The title is taken before any switch and compared again at the end: it holds a name and a
    // version number and must be the same in every language.
    const QString caption = fixture.form->windowTitle();
    QCOMPARE(caption,
             QStringLiteral("Parcelo Uploader v. ") + FileVersionText());
    // Czech (from another language for Czech itself), and a transfer under
    // way: the panels hold what the worker wrote.
    fixture.action(code == QLatin1String("cs") ? "ActionLangEN" : "ActionLangSystem")->trigger();
    // The worker's texts are put straight into the labels, as no transfer runs here. The expected
    // tables hold the texts of an idle window, so after the switch "Připojen" must have given way
    // to "Disconnected" in English, and the speed and percentage to the bare captions.
    fixture.child<QLabel>("StatusPanel0")->setText(QStringLiteral("Připojen"));
    fixture.child<QLabel>("StatusPanel1")->setText(QStringLiteral("Rychlost: 12,0 kB/s"));
    fixture.child<QLabel>("StatusPanel2")->setText(QStringLiteral("Přeneseno:    42%"));

    // Without the event loop running in between: at once.
    fixture.action(actionName.toLatin1().constData())->trigger();
    QCOMPARE(LanguageCode.get(), code);
    // Read before any event is processed, so a text that is only changed by a posted event still
    // has its old value here and fails the comparison.
    const Texts shown = windowTexts();
    // Goes through the expected entries only. An entry of windowTexts() missing from the table is
    // not checked here, though the second reading below still compares it with the first.
    for (const auto &[name, text] : expected)
        QVERIFY2(shown.at(name) == text, qPrintable(name + QLatin1String(": ") + shown.at(name)));
    QVERIFY(fixture.action(actionName.toLatin1().constData())->isChecked());
    QCOMPARE(fixture.form->windowTitle(), caption);
    QCOMPARE(ApplicationTitle(), caption);

    // The posted change events of the switch find nothing left to change.
    QCoreApplication::processEvents();
    // Compares whole maps, so it also catches an event handler that appends to a text or sets it
    // back to an earlier language when it runs after the switch.
    QCOMPARE(windowTexts(), shown);
}

// The last row is a path that would lead to a language which does have a catalogue. It still has
// to count as an unknown code and give Czech, not English.
void TestLanguage::codeWithoutCatalogueShowsCzech_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("German") << "de";
    QTest::newRow("made up") << "xx";
    QTest::newRow("not a folder name") << "../en";
}

void TestLanguage::codeWithoutCatalogueShowsCzech()
{
    QFETCH(QString, code);
    QVERIFY(fixture.start());
    // The reference is read from a start without a stored code, which in the tests' environment
    // shows Czech. It replaces a table of expected texts and stays right when a caption changes.
    const Texts czech = windowTexts();
    fixture.stop();
    // The window is first translated into the system's language, here
    // English; the stored code that has no catalogue then gives Czech.
    SwitchLanguage(QStringLiteral("en"));
    QVERIFY(startIn(code));
    // The whole window is compared, so one caption left in English from the switch above fails the
    // test. The menu must mark the system's language, since the stored code belongs to none of its
    // other items.
    QCOMPARE(windowTexts(), czech);
    QVERIFY(fixture.action("ActionLangSystem")->isChecked());
    QVERIFY(!fixture.action("ActionLangEN")->isChecked());
}

// Three things are kept apart here: the window falls back to Czech, the menu marks the system
// item, and LanguageCode still holds "de". The last is what lets the setting survive a run of a
// program that has no catalogue for it.
void TestLanguage::unknownStoredCodeIsKeptAndWrittenBack()
{
    QVERIFY(fixture.start({{QStringLiteral("settings.ini"), "[global]\r\nlanguage=de\r\n"}}));
    QVERIFY(fixture.action("ActionLangSystem")->isChecked());
    QCOMPARE(fixture.child<QMenu>("MenuSoubor")->title(), QStringLiteral("&Soubor"));
    QCOMPARE(LanguageCode.get(), QStringLiteral("de"));
    // Closing the window writes the settings, so the file may be read only after this.
    QVERIFY(fixture.form->close());
    // Only the beginning is compared because further settings follow. The line "autostart=0" was
    // not in the file the test started with, which shows that the file was written anew and not
    // just left alone.
    QVERIFY(FileContents(fixture.programFile(QStringLiteral("settings.ini"))).startsWith(
        "[global]\r\nlanguage=de\r\nautostart=0\r\n"));
}

// The rows follow the usual order of precedence: LANGUAGE, then LC_ALL, then LANG. LANGUAGE may
// hold a list: "en_GB:sk" is English by its first entry even though LANG says Slovak. The region
// is no obstacle, as "en_GB" and "en_US" both find the "en" catalogue. German and "C" find none
// and give Czech.
void TestLanguage::systemLanguageFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("fileMenu");
    QTest::newRow("LANG English") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << "&File";
    QTest::newRow("LANG Slovak") << QByteArray() << QByteArray() << QByteArray("sk_SK.UTF-8") << "&Súbor";
    QTest::newRow("LC_ALL over LANG") << QByteArray() << QByteArray("sk_SK.UTF-8") << QByteArray("en_US.UTF-8")
                                      << "&Súbor";
    QTest::newRow("LANGUAGE first") << QByteArray("en_GB:sk") << QByteArray() << QByteArray("sk_SK.UTF-8")
                                    << "&File";
    QTest::newRow("no catalogue") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << "&Soubor";
    QTest::newRow("C") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << "&Soubor";
}

void TestLanguage::systemLanguageFromTheEnvironment()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lang);
    QFETCH(QString, fileMenu);
    QVERIFY(fixture.start());
    {
        // An empty value has to count as not set, or the rows that fill in LANG alone could not
        // work. LC_MESSAGES is emptied in each row because it ranks above LANG and could otherwise
        // decide the result. The names are needed: an unnamed object would restore its variable at
        // once.
        const EnvironmentVariable languageList("LANGUAGE", language), all("LC_ALL", lcAll), messages("LC_MESSAGES", {}),
            main("LANG", lang);
        // The window was started before the variables were set, so it is the system item that must
        // read them now. Going through English first makes this a real change of choice, as the
        // system item was already the one in force.
        fixture.action("ActionLangEN")->trigger();
        fixture.action("ActionLangSystem")->trigger();
    }
    // An empty code stands for the system's language: the choice is stored, not the language it
    // led to. By now the variables have their old values again, and the menu must still show the
    // language read while they were set.
    QCOMPARE(LanguageCode.get(), QString());
    QVERIFY(fixture.action("ActionLangSystem")->isChecked());
    QCOMPARE(fixture.child<QMenu>("MenuSoubor")->title(), fileMenu);
}

void TestLanguage::acceleratorsDistinctInEveryMenu_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("Czech") << "cs";
    QTest::newRow("Slovak") << "sk";
    QTest::newRow("English") << "en";
}

// Collects letters in maps, one map for each set of texts that can compete for a key: the main
// window, the settings dialog and each menu. The same letter may appear in two maps but not twice
// in one.
void TestLanguage::acceleratorsDistinctInEveryMenu()
{
    QFETCH(QString, code);
    QVERIFY(startIn(code));

    // The window's own: the menu titles and the tool bar buttons that carry one.
    QMap<QChar, QString> windowKeys;
    // A failed QVERIFY2 returns from this lambda only, not from the test. Each call is therefore
    // followed by a check of currentTestFailed(), without which the test would go on after a
    // failure.
    auto claim = [](QMap<QChar, QString> &keys, const QString &text) {
        const auto [letter, marks] = acceleratorOf(text);
        // Exactly one mark, and a letter or digit after it. The null QChar that acceleratorOf()
        // gives for a missing letter is neither, so it is refused too.
        QVERIFY2(marks == 1 && letter.isLetterOrNumber(), qPrintable(text));
        // The map keeps the full text under each letter so that the message can name both rivals,
        // not just the key they share.
        QVERIFY2(!keys.contains(letter), qPrintable(text + QLatin1String(" and ") + keys.value(letter)));
        keys.insert(letter, text);
    };
    // In English the menus claim f, t, l and h; the settings button then adds s and the pages q
    // and i. In Czech these are s, p, j and n, then t, then f and z.
    for (const char *name : Menus) {
        claim(windowKeys, fixture.child<QMenu>(name)->title());
        if (QTest::currentTestFailed())
            return;
    }
    int toolKeys = 0;
    auto *toolBar = fixture.child<QToolBar>("ActionMainToolBar");
    for (QAction *action : toolBar->actions()) {
        auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
        // Most captions here need no letter, so a button without a mark is passed over. Separators
        // have no tool button, and the cast gives null for them.
        if (button && button->text().contains(QLatin1Char('&'))) {
            claim(windowKeys, button->text());
            ++toolKeys;
        }
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(toolKeys, 1); // the settings button
    // The page captions share the window's accelerators too, and so does
    // the label of the history's choice of result.
    for (int page = 0; page < fixture.pages()->count(); ++page) {
        claim(windowKeys, fixture.pages()->tabText(page));
        if (QTest::currentTestFailed())
            return;
    }
    // Claimed last, into the same map, so its letter must differ from those of the menus, the
    // settings button and both pages.
    claim(windowKeys, fixture.child<QLabel>("LabelHistoryResult")->text());
    if (QTest::currentTestFailed())
        return;

    // The settings dialog: each label of a field and each box has a letter
    // of its own.
    {
        // Built after the start, so its texts are in the language under test. It has a map of its
        // own because its letters work while the dialog is the active window, not in the main
        // window.
        TFormSettings settings;
        QMap<QChar, QString> keys;
        int marked = 0;
        for (QWidget *control : settings.findChildren<QWidget *>()) {
            QString text;
            // A label's accelerator moves the focus to its buddy, so a label without one has no
            // use for a letter and is skipped.
            if (auto *label = qobject_cast<QLabel *>(control); label && label->buddy())
                text = label->text();
            else if (auto *box = qobject_cast<QCheckBox *>(control))
                text = box->text();
            else
                continue;
            claim(keys, text);
            if (QTest::currentTestFailed())
                return;
            ++marked;
        }
        // Guards the filter above: a label that loses its buddy would be skipped silently and the
        // test would still pass. The number has to be changed when a labelled field or a box is
        // added or removed.
        QCOMPARE(marked, 13);
    }

    for (const char *name : {"MenuSoubor", "MenuPrenos", "MenuJazyk", "MenuNapoveda", "PopupMenuGridFiles",
                             "PopupMenuGridHistory"}) {
        // A new map for each menu, since the letters of a menu's items count only while that menu
        // is open; the context menus of the two grids follow the same rule.
        QMap<QChar, QString> keys;
        for (QAction *action : fixture.child<QMenu>(name)->actions()) {
            if (action->isSeparator())
                continue;
            claim(keys, action->text());
            if (QTest::currentTestFailed())
                return;
        }
        // A menu without items would otherwise pass, having nothing to claim.
        QVERIFY(keys.size() >= 1);
    }
}

// The first two texts of a row are the program's and the last two are Qt's, so a row fails if only
// one of the two kinds of catalogue follows the language.
void TestLanguage::qtButtonsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Czech") << "cs" << QStringList{"Potvrzení", "Přerušit přenos?", "&Ano", "&Ne"};
    QTest::newRow("Slovak") << "sk" << QStringList{"Potvrdenie", "Prerušiť prenos?", "&Áno", "&Nie"};
    QTest::newRow("English") << "en" << QStringList{"Confirm", "Stop the transfer?", "&Yes", "&No"};
    // The program shows Czech, so do Qt's buttons.
    QTest::newRow("no catalogue") << "de" << QStringList{"Potvrzení", "Přerušit přenos?", "&Ano", "&Ne"};
}

void TestLanguage::qtButtonsFollowTheLanguage()
{
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    QVERIFY(startIn(code));
    QStringList seen;
    DialogAnswerer answers;
    // The answer has to be in place before Confirm() is called, because that call waits for the
    // dialog to close. A dialog of another kind adds nothing to the list, so the comparison fails
    // on an empty list instead of on a null pointer.
    answers.then([&seen](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box && box->button(QMessageBox::Yes) && box->button(QMessageBox::No))
            seen << box->windowTitle() << box->text() << box->button(QMessageBox::Yes)->text()
                 << box->button(QMessageBox::No)->text();
        // Outside the condition, so whatever dialog opens is closed and Confirm() can return.
        // Rejecting counts as a refusal, hence the false expected below.
        dialog->reject();
    });
    QVERIFY(!Prompt().Confirm(Tr("Přerušit přenos?")));
    QCOMPARE(seen, expected);
}

// Returns one flat list in the order the dialogs open. The handlers, the calls that open the
// dialogs and the expected rows all share that order, so a dialog added or moved has to be changed
// in all three places.
QStringList TestLanguage::openEveryDialog()
{
    QStringList seen;
    auto title = [&seen](QDialog *dialog) { seen << dialog->windowTitle(); };
    auto text = [&seen](QDialog *dialog, const char *name) {
        // A control that is not found leaves an entry such as "no ButtonCopy". The list keeps its
        // length, and the comparison shows which name is missing rather than shifting the later
        // texts.
        if (auto *widget = dialog->findChild<QWidget *>(QLatin1String(name))) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                seen << button->text();
            else if (auto *label = qobject_cast<QLabel *>(widget))
                seen << label->text();
        } else {
            seen << QStringLiteral("no ") + QLatin1String(name);
        }
    };
    // Each handler answers one dialog, in turn. Each must also close its dialog, because the call
    // that opened it does not go on to the next one before that.
    DialogAnswerer answers;
    answers
        .then([&](QDialog *dialog) {
            title(dialog);
            text(dialog, "ButtonOK");
            text(dialog, "LabelUser");
            dialog->reject();
        })
        .then([&](QDialog *dialog) {
            title(dialog);
            text(dialog, "ButtonCopy");
            dialog->accept();
        })
        .then([&](QDialog *dialog) {
            title(dialog);
            text(dialog, "JvLabelWiki");
            dialog->accept();
        })
        .then([&](QDialog *dialog) {
            title(dialog);
            text(dialog, "Label2");
            text(dialog, "ButtonNo");
            text(dialog, "ButtonYes");
            // Refused: any other answer switches the computer off.
            if (auto *no = dialog->findChild<QPushButton *>(QStringLiteral("ButtonNo")))
                no->click();
            // Covers a missing button, or a click that did not close the dialog. It must still end
            // with the answer no, as the comment above warns of what any other answer does.
            if (dialog->isVisible())
                dialog->done(TShutdownDlg::ResultNo);
        })
        .then([&](QDialog *dialog) {
            // Qt's own file dialog: its buttons from Qt's catalogue.
            title(dialog);
            const auto *buttons = dialog->findChild<QDialogButtonBox *>();
            // The text comes from Qt's catalogue and is reached through the button's role, not its
            // name. Without such a button a fixed English phrase is recorded, which no expected
            // row contains.
            seen << (buttons && buttons->button(QDialogButtonBox::Cancel)
                         ? buttons->button(QDialogButtonBox::Cancel)->text()
                         : QStringLiteral("no cancel button"));
            dialog->reject();
        })
        .then([&](QDialog *dialog) {
            title(dialog);
            dialog->reject();
        })
        .then([&](QDialog *dialog) {
            title(dialog);
            dialog->reject();
        });
    fixture.action("ActionSetup")->trigger();
    // The actions follow the page shown, so the history is brought forward before its address is
    // asked for, and the queue again before files are added.
    fixture.showHistoryPage();
    fixture.action("ActionShowURL")->trigger();
    fixture.action("ActionAbout")->trigger();
    // Set by hand because no transfer is run here: the offer to shut down is tied to this choice.
    ShutdownAfter = true;
    OfferShutdown(fixture.form.get());
    fixture.pages()->setCurrentIndex(0);
    fixture.action("ActionPridatSoubor")->trigger();
    Prompt().ShowWarning(QStringLiteral("!"));
    Prompt().Confirm(QStringLiteral("?"));
    // The number of dialogs that opened with no handler left for them. The expected rows hold "0"
    // at this place, so a surprise dialog fails the test even when the other texts are right.
    seen << QString::number(answers.unexpected);

    // This window is filled and read without being opened, so it needs no handler. It is created
    // after the switch of language and must have its texts from the start.
    TFormUpdate update;
    update.Fill(QStringLiteral("1.0.0.1"), QStringLiteral("1.0.0.2"), {}, QStringLiteral("http://127.0.0.1:9/x"));
    seen << update.windowTitle() << update.findChild<QLabel *>(QStringLiteral("LabelCurrent"))->text();
    return seen;
}

// Each row has 18 entries: three from the settings, two from the address window, two from the
// about window, four from the shutdown, two from the file dialog, the titles of the warning and
// the question, the count of unexpected dialogs, and two from the update window.
void TestLanguage::dialogsOpenInTheLanguageInForce_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("English") << QStringList{"en"}
                             << QStringList{"Parcelo Uploader - Settings",
                                            "Done",
                                            "&User name",
                                            "Information",
                                            "Copy",
                                            "About...",
                                            "Help",
                                            "System Shutdown",
                                            "Do you want to shut down the computer?",
                                            "No",
                                            "Yes",
                                            "Add File(s) to the Queue",
                                            "Cancel",
                                            "Warning",
                                            "Confirm",
                                            "0",
                                            "Parcelo Uploader - Update",
                                            "You are using version 1.0.0.1. A new version is available"};
    QTest::newRow("Slovak") << QStringList{"sk"}
                            << QStringList{"Parcelo Uploader - Nastavenia",
                                           "Hotovo",
                                           "&Používateľské meno",
                                           "Informačné okno",
                                           "Do schránky",
                                           "O aplikácii...",
                                           "Pomocník",
                                           "Vypnutie systému",
                                           "Chcete počítač vypnúť?",
                                           "Nie",
                                           "Áno",
                                           "Pridať súbor(y) do frontu",
                                           "Zrušiť",
                                           "Upozornenie",
                                           "Potvrdenie",
                                           "0",
                                           "Parcelo Uploader - Aktualizácia",
                                           "Používate verziu 1.0.0.1. K dispozícii je nová verzia"};
    // The only row with two codes. It starts in English and changes to Czech in the menu, so
    // dialogs opened after a switch must not keep the language of the start.
    QTest::newRow("Czech after English") << QStringList{"en", "cs"}
                                         << QStringList{"Parcelo Uploader - Nastavení",
                                                        "Hotovo",
                                                        "&Uživatelské jméno",
                                                        "Informační okno",
                                                        "Do schránky",
                                                        "O aplikaci...",
                                                        "Nápověda",
                                                        "Vypnutí systému",
                                                        "Chcete počítač vypnout?",
                                                        "Ne",
                                                        "Ano",
                                                        "Přidat soubor(y) do fronty",
                                                        "Zrušit",
                                                        "Upozornění",
                                                        "Potvrzení",
                                                        "0",
                                                        "Parcelo Uploader - Aktualizace",
                                                        "Používáte verzi 1.0.0.1. Je k dispozici nová verze"};
}

void TestLanguage::dialogsOpenInTheLanguageInForce()
{
    QFETCH(QStringList, codes);
    QFETCH(QStringList, expected);
    // The first as stored, every other one chosen in the menu.
    QVERIFY(startIn(codes.first()));
    const std::map<QString, const char *> items{{"cs", "ActionLangCS"}, {"sk", "ActionLangSK"}, {"en", "ActionLangEN"}};
    // With a single code mid(1) is empty and the stored language stays. A code missing from the
    // map above makes at() throw, so a new language needs an entry there.
    for (const QString &code : codes.mid(1))
        fixture.action(items.at(code))->trigger();
    QCOMPARE(openEveryDialog(), expected);
}

// The result is stored as text, translated at the moment the row is added. A later switch
// therefore changes the column's header and the colours compared, but not the rows already there.
void TestLanguage::historyRowsKeepTheirLanguage()
{
    QVERIFY(fixture.start());
    HistoryModel *history = fixture.historyModel();
    history->append(HistoryRowOf(QStringLiteral("1.1.2026 10:00:00"), QStringLiteral("/tmp/a"), QStringLiteral("http://x/1"),
                     Tr("v pořádku")));
    fixture.action("ActionLangEN")->trigger();
    // Tr() is called after the switch, so the same kind of source text as above now gives
    // "stopped" and not "zastaveno".
    history->append(HistoryRowOf(QStringLiteral("1.1.2026 10:00:01"), QStringLiteral("/tmp/b"), QString(), Tr("zastaveno")));

    const QAbstractItemModel *grid = fixture.history()->model();
    QCOMPARE(grid->index(0, HistoryModel::ColumnResult).data().toString(), QStringLiteral("v pořádku"));
    QCOMPARE(grid->index(1, HistoryModel::ColumnResult).data().toString(), QStringLiteral("stopped"));
    QCOMPARE(grid->headerData(HistoryModel::ColumnResult, Qt::Horizontal).toString(), QStringLiteral("result"));
    // The colours compare with the texts of the language now in force: the
    // older row is drawn in the window colour.
    QVERIFY(!HistoryDelegate::ResultColor(QStringLiteral("v pořádku")).isValid());
    // The three English results map to their colours, although the same function gave no valid
    // colour for the Czech text of a success.
    QCOMPARE(HistoryDelegate::ResultColor(QStringLiteral("OK")), HistoryDelegate::SentColor);
    QCOMPARE(HistoryDelegate::ResultColor(QStringLiteral("stopped")), HistoryDelegate::StoppedColor);
    QCOMPARE(HistoryDelegate::ResultColor(QStringLiteral("transfer error")), HistoryDelegate::FailedColor);
}

// Each file added counts one byte, so the size repeats the number of files. Czech and Slovak have
// separate forms for 1, for 2 to 4 and for 5 or more; 12 in Slovak shows that the last digit does
// not decide. English has two forms, and 11 takes the plural.
void TestLanguage::countedTextsInEveryLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cs 1") << "cs" << 1 << "Ve frontě 1 soubor, 1 B";
    QTest::newRow("cs 3") << "cs" << 3 << "Ve frontě 3 soubory, 3 B";
    QTest::newRow("cs 5") << "cs" << 5 << "Ve frontě 5 souborů, 5 B";
    QTest::newRow("sk 1") << "sk" << 1 << "Vo fronte 1 súbor, 1 B";
    QTest::newRow("sk 4") << "sk" << 4 << "Vo fronte 4 súbory, 4 B";
    QTest::newRow("sk 12") << "sk" << 12 << "Vo fronte 12 súborov, 12 B";
    QTest::newRow("en 1") << "en" << 1 << "1 file in the queue, 1 B";
    QTest::newRow("en 2") << "en" << 2 << "2 files in the queue, 2 B";
    QTest::newRow("en 11") << "en" << 11 << "11 files in the queue, 11 B";
}

void TestLanguage::countedTextsInEveryLanguage()
{
    QFETCH(QString, code);
    QFETCH(int, files);
    QFETCH(QString, expected);
    QVERIFY(startIn(code));
    // The files are added after the start, so the label must be counted anew in the language
    // already in force.
    fixture.addFiles(files);
    QCOMPARE(fixture.child<QLabel>("QueueTotals")->text(), expected);
}

void TestLanguage::sendingSummaryCountsInEachLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("expected"); // "%s" stands for the size text
    // Czech's own three forms come from the sources; Slovak's three and
    // English's two from the catalogues, by their plural rules.
    QTest::newRow("cs 1") << "cs" << 1 << 0 << "Odeslán 1 soubor, celkem %s.";
    // The two counts choose their forms separately: 3 files take the middle form and 1 error the
    // singular in the same sentence. In the row with 0 files, zero takes the form used for 5 and
    // more.
    QTest::newRow("cs 3, 1 failure") << "cs" << 3 << 1 << "Odeslány 3 soubory, celkem %s, 1 chyba.";
    QTest::newRow("cs 5, 2 failures") << "cs" << 5 << 2 << "Odesláno 5 souborů, celkem %s, 2 chyby.";
    QTest::newRow("cs 0, 7 failures") << "cs" << 0 << 7 << "Odesláno 0 souborů, celkem %s, 7 chyb.";
    QTest::newRow("sk 1, 4 failures") << "sk" << 1 << 4 << "Odoslaný 1 súbor, spolu %s, 4 chyby.";
    QTest::newRow("sk 2") << "sk" << 2 << 0 << "Odoslané 2 súbory, spolu %s.";
    QTest::newRow("sk 12, 5 failures") << "sk" << 12 << 5 << "Odoslaných 12 súborov, spolu %s, 5 chýb.";
    QTest::newRow("en 1, 1 failure") << "en" << 1 << 1 << "Sent 1 file, %s in all, 1 error.";
    QTest::newRow("en 2, 3 failures") << "en" << 2 << 3 << "Sent 2 files, %s in all, 3 errors.";
    QTest::newRow("en 0") << "en" << 0 << 2 << "Sent 0 files, %s in all, 2 errors.";
}

void TestLanguage::sendingSummaryCountsInEachLanguage()
{
    QFETCH(QString, code);
    QFETCH(int, sent);
    QFETCH(int, failed);
    QFETCH(QString, expected);
    // No window is needed, since the tally builds its text from the language in force. The code is
    // set before the tally is used and before the size is formatted for comparison.
    SwitchLanguage(code);
    SendingTally tally;
    for (int i = 0; i < sent; ++i)
        tally.fileSent(QStringLiteral("http://x/%1").arg(i), 1000);
    for (int i = 0; i < failed; ++i)
        tally.fileFailed();
    // Each file has 1000 bytes, so 3 files make 3000. The size is formatted by the program's own
    // function in the same language, which keeps the decimal mark and the unit out of the table;
    // this test is about the counted words.
    QCOMPARE(tally.summaryText(), expected.replace(QStringLiteral("%s"), FormatFileSize(uint64_t(sent) * 1000)));
    QString addresses;
    // Each address ends with a line break, the last one too. Failed files leave no line, so a run
    // with 0 sent and 7 failed gives an empty text.
    for (int i = 0; i < sent; ++i)
        addresses += QStringLiteral("http://x/%1\r\n").arg(i);
    QCOMPARE(tally.addressText(), addresses);
}

// The seconds 1, 2 and 5 reach each of the three forms of Czech and Slovak. The word stands in a
// label beside the number, while the sentence holds both, so the two have to agree in their form.
void TestLanguage::countdownCountsInEachLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("sentence"); // as a screen reader hears it
    QTest::newRow("cs 1") << "cs" << 1 << "vteřinu." << "Pokud se nechcete rozhodnout, dojde k vypnutí za 1 vteřinu.";
    QTest::newRow("cs 2") << "cs" << 2 << "vteřiny." << "Pokud se nechcete rozhodnout, dojde k vypnutí za 2 vteřiny.";
    QTest::newRow("cs 5") << "cs" << 5 << "vteřin." << "Pokud se nechcete rozhodnout, dojde k vypnutí za 5 vteřin.";
    QTest::newRow("sk 1") << "sk" << 1 << "sekundu." << "Ak sa nerozhodnete, počítač sa vypne o 1 sekundu.";
    QTest::newRow("sk 2") << "sk" << 2 << "sekundy." << "Ak sa nerozhodnete, počítač sa vypne o 2 sekundy.";
    QTest::newRow("sk 5") << "sk" << 5 << "sekúnd." << "Ak sa nerozhodnete, počítač sa vypne o 5 sekúnd.";
    QTest::newRow("en 1") << "en" << 1 << "second." << "If you do not decide, the computer will shut down in 1 second.";
    QTest::newRow("en 2") << "en" << 2 << "seconds." << "If you do not decide, the computer will shut down in 2 seconds.";
    QTest::newRow("en 5") << "en" << 5 << "seconds." << "If you do not decide, the computer will shut down in 5 seconds.";
}

void TestLanguage::countdownCountsInEachLanguage()
{
    QFETCH(QString, code);
    QFETCH(int, seconds);
    QFETCH(QString, word);
    QFETCH(QString, sentence);
    SwitchLanguage(code);
    // Created after the switch, so that its texts and its fitted width belong to the language of
    // the row.
    TShutdownDlg dialog;
    dialog.SetCountdown(seconds);
    // SetCountdown() gives the number of seconds and ShowCountdown() puts it into the labels, so
    // the labels are read only after both calls.
    dialog.ShowCountdown();
    auto *shown = dialog.findChild<QLabel *>(QStringLiteral("Label5"));
    QCOMPARE(shown->text(), word);
    auto *number = dialog.findChild<QLabel *>(QStringLiteral("LabelTime"));
    QCOMPARE(number->text(), QString::number(seconds));
    // The name is asked for on the number's label: a bare "5" would tell a listener nothing, so
    // this label carries the whole sentence for a screen reader.
    QCOMPARE(QAccessible::queryAccessibleInterface(number)->text(QAccessible::Name), sentence);
    // The window was fitted for the longest of the forms: none is cut off.
    dialog.show();
    // The label gets its final width from the layout when the window is shown; measured earlier,
    // it could still have a provisional size.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Each row checks the word it shows against the width the label asks for, so the three rows of
    // a language together cover its forms.
    QVERIFY2(shown->width() >= shown->sizeHint().width(), qPrintable(QString::number(shown->width())));
}

void TestLanguage::fileDialogListsInTheLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected"); // the folder's type, the file's size
    QTest::newRow("Czech") << "cs" << QStringList{"Složka", "2,5 MiB"};
    QTest::newRow("Slovak") << "sk" << QStringList{"Priečinok", "2,5 MiB"};
    QTest::newRow("English") << "en" << QStringList{"Folder", "2.5 MiB"};
}

// Lists a real folder in the file dialog, because the type and the size in the list are written by
// Qt's model and not by the program's own texts.
void TestLanguage::fileDialogListsInTheLanguage()
{
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    // The tests' environment is LANG=C: the system's form is English.
    QVERIFY(startIn(code));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("fotky")));
    QFile file(folder.filePath(QStringLiteral("video.bin")));
    // Resizing gives the file its length of 2.5 × 1024 × 1024 bytes without writing any data; the
    // list shows only the size.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(2621440));
    file.close();

    QStringList seen;
    DialogAnswerer answers;
    answers.then([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        // "treeView" is the detailed list inside Qt's own file dialog. If another kind of dialog
        // opened, nothing would be recorded and the comparison would fail on an empty list.
        auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("treeView"));
        if (files && list) {
            files->setDirectory(folder.path());
            const QAbstractItemModel *model = list->model();
            // Finds a row by its name, since the order of folder and file is the model's affair.
            // An entry not yet listed gives an empty string, which the wait below uses as its sign
            // to go on waiting.
            auto cell = [&](const QString &name, int column) {
                // Asked for on each call, because the list's root belongs to the folder shown and
                // the model fills it in while the test waits.
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < model->rowCount(root); ++row)
                    if (model->index(row, 0, root).data().toString() == name)
                        return model->index(row, column, root).data().toString();
                return QString();
            };
            // Qt reads the folder in the background, so the cells are empty at first. The wait
            // ends as soon as the file has a size and gives up after 10 seconds; the extra entry
            // then makes the comparison fail with a readable reason.
            if (!QTest::qWaitFor([&] { return !cell(QStringLiteral("video.bin"), 1).isEmpty(); }, 10000))
                seen << QStringLiteral("the folder was never listed");
            // Column 2 is the type and column 1 the size, in the order of the expected pair:
            // "Folder", then "2.5 MiB".
            seen << cell(QStringLiteral("fotky"), 2) << cell(QStringLiteral("video.bin"), 1);
        }
        dialog->reject();
    });
    // The handler above captures local variables by reference and runs within this call, while
    // they still exist.
    fixture.action("ActionPridatSoubor")->trigger();
    QCOMPARE(seen, expected);
}

void TestLanguage::datesKeepTheSystemsFormInEveryLanguage()
{
    // Numbers follow the language; the history's times keep one form.
    const QDateTime moment(QDate(2026, 12, 31), QTime(16, 44, 13));
    SwitchLanguage(QStringLiteral("cs"));
    // The moment is chosen to show its form: day 31 cannot be taken for a month, and hour 16
    // differs between a 12-hour and a 24-hour clock.
    const QString czech = DateTimeText(moment);
    QCOMPARE(FormatFileSize(2621440), QStringLiteral("2,5 MiB"));
    SwitchLanguage(QStringLiteral("en"));
    // The comma has become a point, which proves that the switch took effect; otherwise the equal
    // dates below would say nothing.
    QCOMPARE(FormatFileSize(2621440), QStringLiteral("2.5 MiB"));
    QCOMPARE(DateTimeText(moment), czech);
    // The two comparisons differ: the one above shows that the language has no influence, and this
    // one that the form is the system's, a date and a time with one space between them.
    QCOMPARE(DateTimeText(moment), QLocale::system().toString(moment.date(), ShortDateFormat()) + QLatin1Char(' ')
                                       + QLocale::system().toString(moment.time(), LongTimeFormat()));
}

// Creates the application object before the tests run, which the widgets need. The generated file
// included after it must follow the class, as the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
