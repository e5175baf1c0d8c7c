// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <span>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QToolBar;
struct ActionStates;

// The main window's one list of actions, and the menu bar, the tool bar and
// the two popups that show it: each action's caption, icon, key and hint,
// retranslated with the window, and its enabled state as the session
// computes it. The window connects what the actions do. User-interface
// thread only.
class MainActions : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainActions)

public:
    // Makes the actions, the window's menu bar, tool bar and popups; every
    // action but "&Konec" starts disabled.
    explicit MainActions(QMainWindow &window);

    void retranslate();
    // Every action enabled: the views are prepared.
    void enableAll();
    void apply(const ActionStates &states);

    // Checks the language's item ("cs", "sk", "en"; the system's for any other).
    void checkLanguage(const QString &code);
    // The code of a language item; empty for the system's.
    QString languageOf(const QAction *action) const;

    // The tool bar's width with every caption of the language in force.
    int toolBarWidth();
    // Shows the captions that fit in room pixels beside the buttons' pictures.
    void fitToolBarCaptions(int room);

    QAction *ActionPridatSoubor = nullptr;
    QAction *ActionPridatAdresar = nullptr;
    QAction *ActionOdstranitSoubor = nullptr;
    QAction *ActionClearFront = nullptr;
    QAction *ActionMoveUp = nullptr;
    QAction *ActionMoveDown = nullptr;
    QAction *ActionOdlozit = nullptr;
    QAction *ActionZkopirovatCestu = nullptr;
    QAction *ActionOtevritSlozku = nullptr;
    QAction *ActionCopyURL = nullptr;
    QAction *ActionShowURL = nullptr;
    QAction *ActionOtevritURL = nullptr;
    QAction *ActionOdstranitZaznam = nullptr;
    QAction *ActionExportovatZaznam = nullptr;
    QAction *FileExit = nullptr;
    QAction *ActionUploadSwitch = nullptr;
    QAction *ActionPreskocit = nullptr;
    QAction *ActionClearHistory = nullptr;
    QAction *ActionOdeslatZnovu = nullptr;
    QAction *ActionHledat = nullptr;
    QAction *ActionSetup = nullptr;
    QAction *ActionShutdownAfter = nullptr;
    QAction *ActionAbout = nullptr;
    QAction *ActionLangSystem = nullptr;
    QAction *ActionLangCS = nullptr;
    QAction *ActionLangSK = nullptr;
    QAction *ActionLangEN = nullptr;
    QActionGroup *languageGroup = nullptr;

    QMenu *PopupMenuGridFiles = nullptr;
    QMenu *PopupMenuGridHistory = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ActionText;
    static std::span<const ActionText> actionTable();

    void createActions();
    void createMenus();
    void createToolBar();
    void nameForScreenReaders();

    QMainWindow &window;
    QList<QAction *> MainActionManager;
    QToolBar *ActionMainToolBar = nullptr;
    QMenu *MenuSoubor = nullptr;
    QMenu *MenuPrenos = nullptr;
    QMenu *MenuJazyk = nullptr;
    QMenu *MenuNapoveda = nullptr;
};
