// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainactions.h"

#include "app/actionstates.h"
#include "core/definitions.h"
#include "core/translate.h"
#include "ui/accessibletweaks.h"
#include "ui/actionicons.h"
#include "ui/menubaraccessible.h"
#include "ui/menubarstyle.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <limits>
#include <optional>

namespace {

// The caption without its accelerator marks, for tool bar buttons.
QString withoutAccelerator(QString text)
{
    // Takes out each ampersand, wherever it stands: "Přidat &adresář ..." becomes "Přidat adresář
    // ...".
    text.remove(QLatin1Char('&'));
    return text;
}

} // namespace

// One row of the action table. createActions reads the fixed parts once (field, name, key, icon),
// and retranslate reads the texts again at each change of language, so a row holds source texts
// and never translated ones.
struct MainActions::ActionText
{
    // Says which field of MainActions the row fills, without an object; this->*entry.member turns
    // it into the pointer itself, for writing in createActions and for reading in retranslate.
    QAction *MainActions::*member;
    // Becomes the object name through fromLatin1, so it has to stay within Latin-1.
    const char *name;
    SourceText caption;                     // the action's caption
    // Goes to the action's text, which the menus show. ActionLangEN has the caption "English" but
    // the menu entry "E&nglish", so its tooltip comes from the plain caption.
    std::optional<SourceText> menuCaption; // a menu entry's own caption, where it differs
    // Goes to the icon text as it is, with its accelerator mark. Only ActionSetup has one:
    // "Nas&tavení..." gives the button Alt+T, apart from the N of the menu entry.
    std::optional<SourceText> toolCaption; // the tool bar entry's own caption, where it differs
    std::optional<SourceText> hint;        // tooltip before "|", a long hint after it
    // Key and modifiers combined into one number; 0 means no shortcut.
    int key;
    std::optional<ActionIcon> icon;
};

// Every action field needs exactly one row here. A field without a row stays null, and the code
// that builds the menus and sets the states uses the fields without a check.
std::span<const MainActions::ActionText> MainActions::actionTable()
{
    using K = QKeyCombination;
    constexpr auto none = std::nullopt;
    // Static, so it is built at the first call and the returned span stays valid for the rest of
    // the run. The texts are only marked by TrNoop here; the translation happens in retranslate.
    static const ActionText table[] = {
        {&MainActions::ActionPridatSoubor, "ActionPridatSoubor", TrNoop("&Přidat soubor(y) ..."), none, none,
         TrNoop("Přidat soubor do fronty"), K(Qt::Key_Insert).toCombined(), ActionIcon::Add},
        {&MainActions::ActionPridatAdresar, "ActionPridatAdresar", TrNoop("Přidat &adresář ..."), none, none, none,
         K(Qt::SHIFT, Qt::Key_Insert).toCombined(), ActionIcon::Add},
        {&MainActions::ActionOdstranitSoubor, "ActionOdstranitSoubor", TrNoop("&Odstranit"), none, none,
         TrNoop("Odstranit soubor z fronty"), K(Qt::Key_Delete).toCombined(), ActionIcon::Remove},
        {&MainActions::ActionClearFront, "ActionClearFront", TrNoop("V&yprázdnit frontu"), none, none, none,
         K(Qt::CTRL, Qt::Key_Delete).toCombined(), ActionIcon::Clear},
        {&MainActions::ActionMoveUp, "ActionMoveUp", TrNoop("&Nahoru"), none, none, TrNoop("Posunout ve frontě nahoru"),
         K(Qt::CTRL, Qt::Key_N).toCombined(), ActionIcon::Up},
        {&MainActions::ActionMoveDown, "ActionMoveDown", TrNoop("&Dolů"), none, none, TrNoop("Posunout ve frontě dolů"),
         K(Qt::CTRL, Qt::Key_D).toCombined(), ActionIcon::Down},
        {&MainActions::ActionOdlozit, "ActionOdlozit", TrNoop("Od&ložit"), none, none,
         TrNoop("Přesunout vybrané soubory na konec fronty"), 0, none},
        {&MainActions::ActionZkopirovatCestu, "ActionZkopirovatCestu", TrNoop("Zkopírovat &cestu"), none, none,
         TrNoop("Zkopírovat cesty vybraných souborů do schránky"),
         K(Qt::CTRL | Qt::SHIFT, Qt::Key_C).toCombined(), none},
        {&MainActions::ActionOtevritSlozku, "ActionOtevritSlozku", TrNoop("Otevřít &složku"), none, none,
         TrNoop("Ukázat vybrané soubory ve správci souborů"), 0, none},
        {&MainActions::ActionCopyURL, "ActionCopyURL", TrNoop("Zkopírovat &URL"), none, none,
         TrNoop("Zkopírovat URL uložených souborů do schránky"), 0, ActionIcon::CopyUrl},
        {&MainActions::ActionShowURL, "ActionShowURL", TrNoop("Zo&brazit URL"), none, none,
         TrNoop("Zobrazit URL uložených souborů"), 0, none},
        {&MainActions::ActionOtevritURL, "ActionOtevritURL", TrNoop("Otevřít v &prohlížeči"), none, none,
         TrNoop("Otevřít URL vybraných záznamů ve webovém prohlížeči"), 0, none},
        {&MainActions::ActionOdstranitZaznam, "ActionOdstranitZaznam", TrNoop("&Odstranit ze záznamu"), none, none,
         TrNoop("Odstranit vybrané řádky ze záznamu přenosu"), 0, none},
        {&MainActions::ActionExportovatZaznam, "ActionExportovatZaznam", TrNoop("&Exportovat záznam..."), none, none,
         TrNoop("Uložit zobrazený záznam přenosu do souboru CSV"), 0, none},
        {&MainActions::FileExit, "FileExit", TrNoop("&Konec"), none, none, TrNoop("Ukončí|aplikaci"), 0,
         ActionIcon::Exit},
        {&MainActions::ActionUploadSwitch, "ActionUploadSwitch", TrNoop("&Start / Stop"), none, none,
         TrNoop("Start / Stop nahrávání na Parcelo"), K(Qt::Key_F5).toCombined(), ActionIcon::StartStop},
        {&MainActions::ActionPreskocit, "ActionPreskocit", TrNoop("Přes&kočit"), none, none,
         TrNoop("Přerušit odesílání souboru, zařadit ho na konec fronty a pokračovat dalším"), 0, ActionIcon::Skip},
        {&MainActions::ActionClearHistory, "ActionClearHistory", TrNoop("&Vymazat historii"), none, none,
         TrNoop("Vymazat historii nahrávání (seznam souborů)"), 0, ActionIcon::Clear},
        {&MainActions::ActionOdeslatZnovu, "ActionOdeslatZnovu", TrNoop("Odeslat &znovu"), none, none,
         TrNoop("Přidat soubory vybraných neodeslaných přenosů znovu na konec fronty"), 0, none},
        {&MainActions::ActionHledat, "ActionHledat", TrNoop("&Hledat"), none, none,
         TrNoop("Hledat v záznamu přenosu podle souboru, URL a výsledku"), K(Qt::CTRL, Qt::Key_F).toCombined(), none},
        {&MainActions::ActionSetup, "ActionSetup", TrNoop("&Nastavení..."), none, TrNoop("Nas&tavení..."), none,
         K(Qt::Key_F4).toCombined(), ActionIcon::Settings},
        {&MainActions::ActionShutdownAfter, "ActionShutdownAfter", TrNoop("Po přenosu vypnout"),
         TrNoop("&Po přenosu vypnout"), none, none, 0, none},
        {&MainActions::ActionAbout, "ActionAbout", TrNoop("&O aplikaci..."), none, none, none, 0, ActionIcon::About},
        {&MainActions::ActionLangSystem, "ActionLangSystem", TrNoop("Systémové nastavení"),
         TrNoop("S&ystémové nastavení"), none, none, 0, none},
        {&MainActions::ActionLangCS, "ActionLangCS", TrNoop("Čeština"), TrNoop("Č&eština"), none, none, 0, none},
        {&MainActions::ActionLangSK, "ActionLangSK", TrNoop("Slovenčina"), TrNoop("&Slovenčina"), none, none, 0, none},
        {&MainActions::ActionLangEN, "ActionLangEN", TrNoop("English"), TrNoop("E&nglish"), none, none, 0, none},
    };
    return table;
}

// The order matters: the menus and the tool bar take the action pointers that createActions fills
// in. No caption is set here, so menus and buttons have no text until retranslate is first called.
MainActions::MainActions(QMainWindow &w) : QObject(&w), window(w)
{
    createActions();
    createMenus();
    createToolBar();
}

void MainActions::createActions()
{
    for (const ActionText &entry : actionTable()) {
        // The window owns the action, so nothing here deletes it.
        auto *action = new QAction(&window);
        action->setObjectName(QString::fromLatin1(entry.name));
        if (entry.key)
            action->setShortcut(QKeySequence(entry.key));
        if (entry.icon)
            action->setIcon(IconFor(*entry.icon));
        // Everything but Exit waits until the views are first prepared.
        action->setEnabled(entry.member == &MainActions::FileExit);
        // From here on the action is reachable by its field; the menus, the tool bar and apply all
        // go through these fields.
        this->*entry.member = action;
        MainActionManager.append(action);
        // A shortcut works only through a widget that has the action. Ctrl+Shift+C, for one,
        // belongs to an action found only in the two popups; adding it to the window makes the key
        // work without opening them.
        window.addAction(action);
    }

    ActionShutdownAfter->setCheckable(true);
    // Exclusive, so checking one language unchecks the one before; checkLanguage relies on this
    // and never unchecks anything itself.
    languageGroup = new QActionGroup(this);
    languageGroup->setExclusive(true);
    for (QAction *action : {ActionLangSystem, ActionLangCS, ActionLangSK, ActionLangEN}) {
        action->setCheckable(true);
        languageGroup->addAction(action);
    }
    // The state until checkLanguage is told of another language. setChecked does not emit
    // triggered, so code connected to the group's triggered signal runs only when the user picks
    // an item.
    ActionLangSystem->setChecked(true);
}

// Can run any number of times, as it sets every text anew from the table. The actions come first,
// because the names for screen readers and the fitting of the captions at the end depend on the
// new texts and their widths.
void MainActions::retranslate()
{
    for (const ActionText &entry : actionTable()) {
        QAction *action = this->*entry.member;
        const QString caption = entry.caption.translated();
        action->setText(entry.menuCaption ? entry.menuCaption->translated() : caption);
        // Without a tool caption the button shows the plain caption with its mark removed, so it
        // does not claim the same Alt key as a menu entry.
        action->setIconText(entry.toolCaption ? entry.toolCaption->translated() : withoutAccelerator(caption));
        if (entry.hint) {
            const QString hint = entry.hint->translated();
            // Only the part before the bar is shown: "Ukončí|aplikaci" gives "Ukončí". A hint
            // without a bar is taken whole.
            action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        } else {
            action->setToolTip(withoutAccelerator(caption));
        }
    }
    // The menus were added with empty titles, so this is the only place they get their words.
    MenuSoubor->setTitle(Tr("&Soubor"));
    MenuPrenos->setTitle(Tr("&Přenos"));
    MenuJazyk->setTitle(Tr("&Jazyk (Language)"));
    MenuNapoveda->setTitle(Tr("&Nápověda"));
    // Has to follow the loop above, since it compares the buttons' tooltips with their captions.
    nameForScreenReaders();
    // The captions of this language, as many as the bar has room for.
    if (ActionMainToolBar->isVisible())
        fitToolBarCaptions(ActionMainToolBar->width());
}

// Also reaches the actions that apply leaves alone, such as the export, the search, the start
// switch and the languages; without this call they would stay disabled. The window calls apply
// afterwards to narrow the rest.
void MainActions::enableAll()
{
    for (QAction *action : std::as_const(MainActionManager))
        action->setEnabled(true);
}

// Sets only the actions whose state depends on the session or the selection. Menus, popups and
// tool bar share the same action objects, so one call here changes an entry everywhere it appears.
void MainActions::apply(const ActionStates &states)
{
    ActionPridatSoubor->setEnabled(states.AddFiles);
    ActionPridatAdresar->setEnabled(states.AddFolder);
    ActionOdstranitSoubor->setEnabled(states.Remove);
    ActionClearFront->setEnabled(states.ClearQueue);
    ActionMoveUp->setEnabled(states.MoveUp);
    ActionMoveDown->setEnabled(states.MoveDown);
    ActionCopyURL->setEnabled(states.CopyUrl);
    ActionShowURL->setEnabled(states.ShowUrl);
    ActionClearHistory->setEnabled(states.ClearHistory);
    ActionOdeslatZnovu->setEnabled(states.SendAgain);
    ActionPreskocit->setEnabled(states.Skip);
    ActionOdlozit->setEnabled(states.Postpone);
    ActionZkopirovatCestu->setEnabled(states.CopyPath);
    ActionOtevritSlozku->setEnabled(states.OpenFolder);
    ActionOtevritURL->setEnabled(states.OpenUrl);
    ActionOdstranitZaznam->setEnabled(states.RemoveHistoryRows);
    ActionShutdownAfter->setEnabled(states.ShutdownAfter);
    ActionSetup->setEnabled(states.Settings);
}

void MainActions::checkLanguage(const QString &code)
{
    if (code == QLatin1String("cs"))
        ActionLangCS->setChecked(true);
    else if (code == QLatin1String("en"))
        ActionLangEN->setChecked(true);
    else if (code == QLatin1String("sk"))
        ActionLangSK->setChecked(true);
    else
        ActionLangSystem->setChecked(true);
}

// The reverse of checkLanguage, by comparing pointers. Any other action, and a null one, gives the
// same empty code as the system's item.
QString MainActions::languageOf(const QAction *action) const
{
    if (action == ActionLangCS)
        return QStringLiteral("cs");
    if (action == ActionLangSK)
        return QStringLiteral("sk");
    if (action == ActionLangEN)
        return QStringLiteral("en");
    return {};
}

// Not a mere query: it puts every caption back, since no width exceeds the largest int, and leaves
// the bar that way. The next resize of the bar fits the captions to the real width again.
int MainActions::toolBarWidth()
{
    fitToolBarCaptions(std::numeric_limits<int>::max());
    return ActionMainToolBar->sizeHint().width();
}

void MainActions::createMenus()
{
    QMenuBar *bar = window.menuBar();
    bar->setObjectName(QStringLiteral("ActionMainMenuBar"));

    // The title stays empty until retranslate sets it.
    MenuSoubor = bar->addMenu(QString());
    MenuSoubor->setObjectName(QStringLiteral("MenuSoubor"));
    MenuSoubor->addActions({ActionPridatSoubor, ActionPridatAdresar, ActionOdstranitSoubor, ActionClearFront,
                            ActionMoveUp, ActionMoveDown, ActionOdlozit, ActionCopyURL, ActionShowURL,
                            ActionExportovatZaznam, FileExit});

    MenuPrenos = bar->addMenu(QString());
    MenuPrenos->setObjectName(QStringLiteral("MenuPrenos"));
    MenuPrenos->addActions({ActionUploadSwitch, ActionPreskocit, ActionOdeslatZnovu, ActionClearHistory, ActionHledat,
                            ActionSetup, ActionShutdownAfter});
    // The check mark follows the flag, which the worker clears after its offer.
    connect(MenuPrenos, &QMenu::aboutToShow, this, [this] { ActionShutdownAfter->setChecked(ShutdownAfter); });

    MenuJazyk = bar->addMenu(QString());
    MenuJazyk->setObjectName(QStringLiteral("MenuJazyk"));
    MenuJazyk->addActions({ActionLangSystem, ActionLangCS, ActionLangSK, ActionLangEN});

    // Help last, at the right end: the bar's style puts what follows a
    // separator there. A desktop's global menu lays itself out.
    if (!bar->isNativeMenuBar()) {
        auto *barStyle = new MenuBarStyle;
        // setStyle does not take ownership of a style, so the bar is made its parent and deletes
        // it.
        barStyle->setParent(bar);
        bar->setStyle(barStyle);
        // Has to come before the help menu is added, as the style moves what follows the
        // separator.
        bar->addSeparator();
    }
    MenuNapoveda = bar->addMenu(QString());
    MenuNapoveda->setObjectName(QStringLiteral("MenuNapoveda"));
    MenuNapoveda->addAction(ActionAbout);

    for (QMenu *menu : {MenuSoubor, MenuPrenos, MenuJazyk, MenuNapoveda})
        menu->setToolTipsVisible(true);
    // Called once the bar is complete, with its separator in place.
    HideMenuBarSeparatorsFromScreenReaders(bar);

    // Belongs to no menu bar; the queue page is given this popup for its grid.
    PopupMenuGridFiles = new QMenu(&window);
    PopupMenuGridFiles->setObjectName(QStringLiteral("PopupMenuGridFiles"));
    PopupMenuGridFiles->addActions(
        {ActionPridatSoubor, ActionOdstranitSoubor, ActionClearFront, ActionMoveUp, ActionMoveDown, ActionOdlozit});
    PopupMenuGridFiles->addSeparator();
    PopupMenuGridFiles->addActions({ActionPreskocit});
    PopupMenuGridFiles->addSeparator();
    PopupMenuGridFiles->addActions({ActionZkopirovatCestu, ActionOtevritSlozku});

    // For the grid of the transfer record. It shares some actions with the other popup, so their
    // enabled state has to suit the page that is shown.
    PopupMenuGridHistory = new QMenu(&window);
    PopupMenuGridHistory->setObjectName(QStringLiteral("PopupMenuGridHistory"));
    PopupMenuGridHistory->addActions({ActionCopyURL, ActionOtevritURL, ActionShowURL});
    PopupMenuGridHistory->addSeparator();
    PopupMenuGridHistory->addActions({ActionZkopirovatCestu, ActionOtevritSlozku, ActionOdeslatZnovu});
    PopupMenuGridHistory->addSeparator();
    PopupMenuGridHistory->addActions({ActionOdstranitZaznam, ActionClearHistory, ActionHledat});
}

void MainActions::createToolBar()
{
    ActionMainToolBar = window.addToolBar(QString());
    ActionMainToolBar->setObjectName(QStringLiteral("ActionMainToolBar"));
    ActionMainToolBar->setMovable(false);
    ActionMainToolBar->setFloatable(false);
    ActionMainToolBar->setIconSize(QSize(16, 16));
    ActionMainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Hides the entry with which a main window's own context menu could switch the bar off.
    ActionMainToolBar->toggleViewAction()->setVisible(false);
    window.setContextMenuPolicy(Qt::NoContextMenu);
    ActionMainToolBar->addActions({ActionPridatSoubor, ActionPridatAdresar, ActionOdstranitSoubor, ActionMoveUp,
                                   ActionMoveDown, ActionUploadSwitch, ActionPreskocit, ActionClearHistory});
    // The settings button sits at the right end.
    auto *spacer = new QWidget(ActionMainToolBar);
    // The empty widget takes up all spare width and so pushes the action added after it to the
    // right end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ActionMainToolBar->addWidget(spacer);
    ActionMainToolBar->addAction(ActionSetup);
    // Each width of the window: the captions that fit (fitToolBarCaptions).
    ActionMainToolBar->installEventFilter(this);
}

// Watches the bar's own resizing, not the window's, so the width used is the one the bar has just
// been given. The event is passed on, never swallowed, so the bar still lays itself out.
bool MainActions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ActionMainToolBar && event->type() == QEvent::Resize)
        fitToolBarCaptions(ActionMainToolBar->width());
    return QObject::eventFilter(watched, event);
}

// Starts from all captions and takes them away one at a time, measuring before each step. If the
// bar wants 620 pixels and room is 560, the caption of ActionMoveDown goes first; if 570 are then
// still wanted, that of ActionMoveUp goes, and the loop stops once the width is 560 or less. With
// very little room the list simply runs out.
void MainActions::fitToolBarCaptions(int room)
{
    // Captions beside the icons where the bar has room for them; where it has
    // not, the buttons whose pictures say most lose theirs first, so no button
    // falls into the bar's overflow menu. A button without its caption keeps
    // it as its tooltip and as its name for screen readers.
    QAction *const order[] = {ActionMoveDown,     ActionMoveUp,       ActionOdstranitSoubor, ActionClearHistory,
                              ActionPridatAdresar, ActionPridatSoubor, ActionUploadSwitch,    ActionSetup};
    auto buttonOf = [this](QAction *action) {
        // Null when the bar has no tool button for the action; both loops below then pass over it.
        return qobject_cast<QToolButton *>(ActionMainToolBar->widgetForAction(action));
    };
    // Captions dropped at a narrower width come back here; without this a bar that grows again
    // would keep its bare icons.
    for (QAction *action : order)
        if (QToolButton *button = buttonOf(action))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QAction *action : order) {
        // The layout keeps its last size hint. Without this the width measured next could be the
        // one from before the button changed, and too many captions would go.
        ActionMainToolBar->layout()->invalidate();
        if (ActionMainToolBar->sizeHint().width() <= room)
            break;
        if (QToolButton *button = buttonOf(action))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // The last button may have changed after the last measurement, so the layout is told once more
    // to work out its sizes.
    ActionMainToolBar->layout()->invalidate();
}

void MainActions::nameForScreenReaders()
{
    window.menuBar()->setAccessibleName(Tr("Hlavní nabídka"));
    ActionMainToolBar->setAccessibleName(Tr("Panel nástrojů"));
    // The button that holds the buttons a narrow window has no room for.
    if (auto *more = ActionMainToolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
        // The button is found by the name Qt gives it internally; where there is none by that
        // name, this is skipped.
        more->setAccessibleName(Tr("Další tlačítka"));
        more->setToolTip(Tr("Další tlačítka"));
    }
    // A tool bar button is named by its caption; a tooltip that says no
    // more than the caption is not read again as its description.
    for (QToolButton *button : ActionMainToolBar->findChildren<QToolButton *>())
        DropRepeatedDescription(button);
}
