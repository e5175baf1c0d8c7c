// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/dialoganswerer.h"
#include "support/mainformfixture.h"
#include "ui/actionicons.h"
#include "ui/programicon.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QSet>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>

namespace {

// Role and name are copied out during the walk, so the checks can go through a flat list
// afterwards and need no accessible interfaces.
struct Node
{
    QAccessible::Role role;
    QString name;
};

// The nodes of the accessibility tree that a user meets, depth first: the
// visible ones, and the entries of the menus, which show when opened.
void walk(QAccessibleInterface *node, QList<Node> &out, bool inMenu = false)
{
    // A null interface ends the branch. For the root this leaves the list empty, and the search
    // for the expected captions then fails.
    if (!node)
        return;
    // The flag is passed by value, so it holds for the whole subtree under a popup menu but does
    // not spill over to the menu's siblings. Without it the entries of closed menus, which report
    // themselves invisible, would be left out.
    inMenu = inMenu || node->role() == QAccessible::PopupMenu;
    if (node->state().invisible && !inMenu)
        return;
    // The parent goes in before its children. The failure message in everythingHasAnAccessibleName
    // relies on this order when it names the node before a nameless one.
    out.append({node->role(), node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), out, inMenu);
}

// A dark colour scheme, as a desktop hands it to the program.
QPalette darkPalette()
{
    QPalette dark;
    // The window may be active or inactive when a picture is taken, so both groups get the same
    // colours. The disabled group keeps its default ones.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, QColor(49, 54, 59));
        dark.setColor(group, QPalette::WindowText, QColor(239, 240, 241));
        dark.setColor(group, QPalette::Base, QColor(35, 38, 41));
        dark.setColor(group, QPalette::AlternateBase, QColor(49, 54, 59));
        dark.setColor(group, QPalette::Text, QColor(239, 240, 241));
        dark.setColor(group, QPalette::Button, QColor(49, 54, 59));
        dark.setColor(group, QPalette::ButtonText, QColor(239, 240, 241));
        dark.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        dark.setColor(group, QPalette::HighlightedText, QColor(252, 252, 252));
    }
    return dark;
}

// How many pixels of the two pictures differ.
int differingPixels(const QImage &a, const QImage &b)
{
    // Pictures of different sizes give -1, which fails the callers' "more than 20" checks just as
    // a missing mark does.
    if (a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

// The control drawn without the focus (it is on another control of the
// window) and with it, given by the program rather than by a key; how many
// pixels differ.
int focusMark(QWidget *control, QWidget *elsewhere)
{
    // The focus goes elsewhere first, so that the first picture surely lacks the mark even if the
    // control already had the focus. The events are processed before each picture to let the focus
    // change take effect.
    elsewhere->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    const QImage without = control->grab().toImage();
    control->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    // A control that did not take the focus gives -2. This keeps it apart from 0 (focused, but
    // drawn alike) and from -1 (the sizes differ) when the number is printed.
    if (!control->hasFocus())
        return -2;
    return differingPixels(without, control->grab().toImage());
}

QImage imageOf(const QIcon &icon)
{
    // The fixed ratio of 1.0 gives 16 by 16 device pixels even on a scaled screen. The common
    // format matters because QImage compares as unequal when two formats differ, whatever the
    // pixels.
    return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around each test function and each of its
// data rows. Cleanup also runs after a failed check, so the one shared fixture is stopped before
// the next start.
class TestMainWindowLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(fixture.setUpProgramFolder()); }
    void init() { QVERIFY(fixture.start()); }
    void cleanup() { fixture.stop(); }

    void bundledIconsAreTenPictures();
    void windowIconIsTheInstalledPicture();
    void themeIconsComeFirst();
    void actionsShowTheirRolesPicture();
    void everythingHasAnAccessibleName();
    void geometryInLogicalPixels();
    void focusIsDrawn_data();
    void focusIsDrawn();
    void dialogFocusIsDrawn_data();
    void dialogFocusIsDrawn();

private:
    MainFormFixture fixture;
};

void TestMainWindowLook::bundledIconsAreTenPictures()
{
    QList<QImage> pictures;
    // Numbers from 0 up to ActionIconCount - 1 are cast to roles, so a role added within that
    // range is tested without a change here.
    for (int role = 0; role < ActionIconCount; ++role) {
        const QIcon icon = BundledIcon(ActionIcon(role));
        const QImage image = imageOf(icon);
        QCOMPARE(image.size(), QSize(16, 16));
        int opaque = 0;
        QSet<QRgb> colours;
        // Two measures rule out an empty or flat picture: at least 30 of the 256 pixels nearly
        // opaque, and more than four distinct values. A fully transparent pixel counts as a value
        // too.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                opaque += qAlpha(image.pixel(x, y)) > 200;
                colours.insert(image.pixel(x, y));
            }
        QVERIFY2(opaque >= 30 && colours.size() > 4, qPrintable(QString::number(role)));
        // Two roles with the same picture fail here, since the list holds the pictures of the
        // roles before this one.
        QVERIFY(!pictures.contains(image));
        pictures << image;
        // Drawn for screens of two device pixels per logical pixel, not enlarged.
        const QImage twice = icon.pixmap(QSize(16, 16), 2.0).toImage();
        // 16 logical pixels at a ratio of 2.0 make 32 device pixels. scaled() by default just
        // repeats pixels, so a picture equal to that result would be the small one blown up.
        QCOMPARE(twice.size(), QSize(32, 32));
        QVERIFY(twice.convertToFormat(QImage::Format_ARGB32)
                != image.scaled(32, 32).convertToFormat(QImage::Format_ARGB32));
        // The disabled look differs from the normal one.
        QVERIFY(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage() != icon.pixmap(16).toImage());
    }
}

void TestMainWindowLook::windowIconIsTheInstalledPicture()
{
    // Without a theme that has it, the window shows the very file that is
    // installed into the hicolor theme.
    const QIcon installed(QStringLiteral(PARCELO_SOURCE_DIR "/packaging/icons/cz.parcelo.Uploader.svg"));
    const QIcon window = ProgramIcon();
    for (int side : {16, 48, 256}) {
        const QSize size(side, side);
        const QImage shown = window.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), size);
        QCOMPARE(shown, installed.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32));
        // Blue with the white arrow: not an empty picture.
        const QColor arrow = shown.pixelColor(side / 2, side * 35 / 100);
        QVERIFY2(arrow.red() > 240 && arrow.green() > 240 && arrow.blue() > 240, qPrintable(arrow.name()));
        const QColor ground = shown.pixelColor(side / 8, side / 2);
        QVERIFY2(ground.blue() > 150 && ground.red() < 100 && ground.alpha() == 255, qPrintable(ground.name()));
    }
}

void TestMainWindowLook::themeIconsComeFirst()
{
    // A theme of one picture: "list-add" in magenta.
    QTemporaryDir themes;
    QVERIFY(themes.isValid());
    // The search path given to Qt below is the parent of the theme's folder. The folder name must
    // equal the theme name, and the subfolder must match the Directories entry of index.theme.
    const QString folder = themes.filePath(QStringLiteral("parcelo-test/16x16/actions"));
    QVERIFY(QDir().mkpath(folder));
    QFile index(themes.filePath(QStringLiteral("parcelo-test/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=parcelo-test\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nType=Fixed\n");
    // Closing writes out the buffered text before Qt reads the index.
    index.close();
    QImage magenta(16, 16, QImage::Format_ARGB32);
    magenta.fill(Qt::magenta);
    QVERIFY(magenta.save(folder + QStringLiteral("/list-add.png")));

    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("parcelo-test"));
    // The pictures are rendered while the test theme is set, because a theme icon may load its
    // picture only when it is asked for.
    const QImage add = imageOf(IconFor(ActionIcon::Add));
    const QImage remove = imageOf(IconFor(ActionIcon::Remove));
    // The old theme is put back before anything is compared. A failing QCOMPARE returns at once
    // and would otherwise leave the test theme on for the tests that follow.
    QIcon::setThemeSearchPaths(oldPaths);
    QIcon::setThemeName(oldTheme);

    QCOMPARE(add.pixelColor(8, 8), QColor(Qt::magenta));
    // The test theme has no picture for this role, so IconFor has to fall back to the bundled one.
    QCOMPARE(remove, imageOf(BundledIcon(ActionIcon::Remove)));
}

void TestMainWindowLook::actionsShowTheirRolesPicture()
{
    // Two actions share Add and two share Clear, so the table goes from action to role and not the
    // other way.
    const std::pair<const char *, ActionIcon> roles[] = {
        {"ActionPridatSoubor", ActionIcon::Add},      {"ActionPridatAdresar", ActionIcon::Add},
        {"ActionOdstranitSoubor", ActionIcon::Remove}, {"ActionMoveUp", ActionIcon::Up},
        {"ActionMoveDown", ActionIcon::Down},         {"ActionUploadSwitch", ActionIcon::StartStop},
        {"ActionAbout", ActionIcon::About},           {"ActionSetup", ActionIcon::Settings},
        {"FileExit", ActionIcon::Exit},               {"ActionCopyURL", ActionIcon::CopyUrl},
        {"ActionClearFront", ActionIcon::Clear},      {"ActionClearHistory", ActionIcon::Clear}};
    // QIcon has no comparison of its own, so the rendered pictures are compared. The action's name
    // doubles as the failure message.
    for (const auto &[name, role] : roles)
        QVERIFY2(imageOf(fixture.action(name)->icon()) == imageOf(IconFor(role)), name);
}

void TestMainWindowLook::everythingHasAnAccessibleName()
{
    fixture.addHistory(QStringLiteral("u"));
    QList<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(fixture.form.get()), nodes);

    // Whatever a user reaches or reads has a name.
    const QSet<QAccessible::Role> named{QAccessible::MenuItem,    QAccessible::Button,      QAccessible::PageTab,
                                        QAccessible::Table,       QAccessible::ProgressBar, QAccessible::StaticText,
                                        QAccessible::ColumnHeader, QAccessible::Window};
    QStringList seen;
    for (const Node &node : std::as_const(nodes)) {
        if (named.contains(node.role))
            QVERIFY2(!node.name.trimmed().isEmpty(), qPrintable(QStringLiteral("role %1 without a name after %2")
                                                                    .arg(int(node.role))
                                                                    .arg(seen.isEmpty() ? QString() : seen.last())));
        seen << node.name;
    }
    for (const char *name : {"Soubor", "Přenos", "Jazyk (Language)", "Nápověda", "Přidat soubor(y) ...",
                             "Zkopírovat URL", "Zobrazit URL", "Konec", "Vymazat historii", "Po přenosu vypnout",
                             "O aplikaci...", "English", "Nastavení...", "Fronta souborů", "Záznam přenosu",
                             "Přeneseno", "Odpojen", "Do konce:"})
        QVERIFY2(seen.contains(QString::fromUtf8(name)), name);

    // The painted history cells read as their texts.
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(fixture.history());
    QVERIFY(grid && grid->tableInterface());
    QCOMPARE(grid->tableInterface()->cellAt(0, 2)->text(QAccessible::Name), MainFormFixture::UrlOf(1));
    QCOMPARE(grid->tableInterface()->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("v pořádku"));
}

void TestMainWindowLook::geometryInLogicalPixels()
{
    // Sizes are logical pixels: a screen of two device pixels per logical one
    // (QT_SCALE_FACTOR=2) shows the same layout twice as large.
    const qreal ratio = fixture.form->windowHandle()->devicePixelRatio();
    const qreal wanted = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    QCOMPARE(ratio, wanted);
    QCOMPARE(fixture.form->height(), 600);
    QVERIFY(fixture.form->width() >= 800);
    QCOMPARE(fixture.form->minimumSize(), QSize(510, 197));
    auto *toolBar = fixture.child<QToolBar>("ActionMainToolBar");
    QCOMPARE(toolBar->iconSize(), QSize(16, 16));
    const QImage window = fixture.form->grab().toImage();
    // grab() yields device pixels. At a ratio of 2 the height of 600 has to become 1200.
    QCOMPARE(window.size(), fixture.form->size() * ratio);
    // Every tool bar button and its caption fit at the opening width.
    for (QAction *action : toolBar->actions()) {
        QWidget *button = toolBar->widgetForAction(action);
        // Tool bar entries with other object names, such as separators without one, are not
        // checked.
        if (!action->objectName().startsWith(QLatin1String("Action")))
            continue;
        // A button that does not fit goes into the tool bar's extension menu and is hidden. One
        // narrower than its size hint would have its caption cut.
        QVERIFY2(button && button->isVisible(), qPrintable(action->objectName()));
        QVERIFY(button->width() >= button->sizeHint().width());
    }
}

void TestMainWindowLook::focusIsDrawn_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("dark");
    // Three controls in two colour schemes make six rows. The row's text decides in the test which
    // page is shown and which control lends its focus.
    for (const char *control : {"GridFiles", "GridHistory", "tab bar"})
        for (bool dark : {false, true})
            QTest::addRow("%s, %s", control, dark ? "dark" : "light") << QString::fromLatin1(control) << dark;
}

void TestMainWindowLook::focusIsDrawn()
{
    QFETCH(QString, control);
    QFETCH(bool, dark);
    // The palette is set on the form and passes down to its child widgets, so the rest of the
    // application keeps its colours.
    if (dark)
        fixture.form->setPalette(darkPalette());
    fixture.addFiles(3);
    fixture.addHistory(QStringLiteral("u-u"));
    QWidget *focused = nullptr;
    // The other control has to be able to take the focus on the page shown: the filter field
    // serves the history grid, the file grid serves the tab bar, and the tab bar serves the file
    // grid.
    QWidget *elsewhere = fixture.child<QWidget>("EditHistoryFilter");
    if (control == QLatin1String("tab bar")) {
        focused = fixture.pages()->tabBar();
        elsewhere = fixture.files();
    } else {
        if (control == QLatin1String("GridHistory")) {
            fixture.showHistoryPage();
            fixture.action("ActionHledat")->trigger();
        } else {
            elsewhere = fixture.pages()->tabBar();
        }
        auto *grid = fixture.child<QTableView>(control.toLatin1().constData());
        // The middle one of three rows is made current, which leaves row 2 for the Down key to
        // reach later.
        grid->setCurrentIndex(grid->model()->index(1, 1));
        focused = grid;
    }
    const int differing = focusMark(focused, elsewhere);
    QVERIFY2(differing > 20, qPrintable(QString::number(differing)));

    // The arrow keys move the mark along with the current row.
    if (auto *grid = qobject_cast<QTableView *>(focused)) {
        const QImage before = grid->grab().toImage();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), 2);
        QVERIFY(differingPixels(before, grid->grab().toImage()) > 20);
    }
}

void TestMainWindowLook::dialogFocusIsDrawn_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("dark");
    for (const char *control : {"ButtonOK", "ButtonCancel", "CheckBoxProxy", "CheckBoxAutoStart", "SpinEditRetries"})
        for (bool dark : {false, true})
            QTest::addRow("%s, %s", control, dark ? "dark" : "light") << QString::fromLatin1(control) << dark;
}

void TestMainWindowLook::dialogFocusIsDrawn()
{
    // The settings dialog as the program opens it; its controls given the
    // focus by the program, not by a key.
    QFETCH(QString, control);
    QFETCH(bool, dark);
    // The dialog is created later, inside the action, so the palette goes to the application and
    // not to a widget that exists already.
    if (dark)
        QApplication::setPalette(darkPalette());
    // The guard puts the default palette back on every way out, including the early return of a
    // failed check. Otherwise the following rows would start dark.
    const auto lightAgain = qScopeGuard([] { QApplication::setPalette(QPalette()); });
    // It stays -1 if either control is not found, and the check after the dialog then fails.
    int differing = -1;
    DialogAnswerer answers;
    // The answer is set up before the action is triggered, because the dialog has to be answered
    // and closed within trigger(). The result is read right after that call.
    answers.then([&](QDialog *dialog) {
        // A widget has the focus only in the active window; without this wait focusMark could
        // return -2.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *widget = dialog->findChild<QWidget *>(control);
        auto *elsewhere = dialog->findChild<QWidget *>(QStringLiteral("LabeledEditProxyHost"));
        if (widget && elsewhere)
            differing = focusMark(widget, elsewhere);
        dialog->findChild<QAbstractButton *>(QStringLiteral("ButtonCancel"))->click();
    });
    fixture.action("ActionSetup")->trigger();
    QVERIFY2(differing > 20, qPrintable(QString::number(differing)));
    QCOMPARE(answers.unexpected, 0);
}

// The class is declared in a source file, so moc's output is included at the end, once the class
// is known.
QTEST_MAIN(TestMainWindowLook)
#include "tst_mainwindowlook.moc"
