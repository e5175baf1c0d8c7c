// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/sessionsetup.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class QProgressBar;
class QTabWidget;
class DesktopIntegration;
class HistoryPage;
class LayoutKeeper;
class MainActions;
class MessageBoxes;
class QueuePage;
class RepaintHold;
class SelectionCommands;
class Session;
class SingleInstance;
class StatusBarPanels;
struct TransferFrame;
struct ViewState;

// How a run of the main window is set up.
using MainFormSetup = SessionSetup;

// The program's only lasting window: the queue and the history on two pages,
// one list of actions shown by the menu bar, the tool bar and two popups, the
// progress bar of the file in transfer and the four-panel status bar. It
// builds the widgets, binds them to the session's models and signals, and
// hands the user's actions to the session, which is the run itself.
// User-interface thread only.
class TMainForm : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    explicit TMainForm(MainFormSetup setup = {}, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The session's start (the threads, the stored files, the command line),
    // then the views prepared and the layout of the last run restored.
    void FormCreate();

    // Takes over the listening socket; what it receives is asked about once
    // FormCreate has ended, and saved with the queue should the program end
    // first.
    void AdoptSingleInstance(std::unique_ptr<SingleInstance> instance);

    // Tests reach what no control of the window shows through this
    // (tests/support/mainformaccess.h); everything else they do through the
    // window's controls and actions, found by object name.
    struct TestAccess;
    friend struct TestAccess;

Q_SIGNALS:
    // The close sequence has ended; the program should end with the status.
    void FormClosed(int exitStatus);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createPages();
    void bindSession();
    void bindActions();
    void retranslateUi();
    // Puts the window into its working state: the caption, the column
    // titles and widths, every action enabled; again after every change of
    // language.
    void PrepareViews();
    void FitColumns();
    void RefreshActionStates();
    ViewState viewState() const;
    // Checks the language's item, switches the catalogue to the code, and
    // retranslates the window and prepares its views at once.
    void ApplyLanguage(const QString &code);
    // The size the window opens at: the designed 800 × 600, or as wide as the
    // tool bar needs with every caption of the language in force.
    QSize OpeningSize() const;
    void showTransfer(const TransferFrame &frame);
    // The session has ended its close: the window goes.
    void sessionClosed(int exitStatus);
    // Restores the window if minimised, raises and activates it.
    void bringToFront(const QString &activationToken);
    void showQueuePage();
    void focusGridOfPage();

    // What the actions do that needs a window: its dialogs and its views.
    void ActionPridatSouborExecute();
    void ActionPridatAdresarExecute();
    void ActionShowURLExecute();
    void ActionExportovatZaznamExecute();
    void ActionAboutExecute();

    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<Session> session;
    MainActions *actions = nullptr;
    QTabWidget *MainPageControl = nullptr;
    QueuePage *queuePage = nullptr;
    HistoryPage *historyPage = nullptr;
    QProgressBar *ProgressBarOneFile = nullptr;
    // What the sending changes on the screen, drawn together at most once
    // per redraw interval however many files end meanwhile.
    RepaintHold *sendingViews = nullptr;
    StatusBarPanels *panels = nullptr;
    DesktopIntegration *desktop = nullptr;
    SelectionCommands *selection = nullptr;
    std::unique_ptr<LayoutKeeper> layout;
    // "&Konec" ends the program even where closing the window only hides it.
    bool exitRequested = false;
    bool viewsPrepared = false;
    QString lastFileFolder;   // where the add-files dialog opens again
    QString lastExportFolder; // where the export dialog opens again
};
