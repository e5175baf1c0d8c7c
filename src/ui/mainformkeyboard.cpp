// SPDX-License-Identifier: GPL-3.0-or-later

// TMainForm for keyboard users and screen readers: Tab leaves the grids,
// Ctrl+Tab and Ctrl+PageDown switch the pages, Ctrl+C copies what the page
// is about, the bars and the panels have names, and the columns can be
// widened by the user.

#include "ui/mainform.h"

#include "core/queuemodel.h"
#include "core/translate.h"
#include "ui/accessibletweaks.h"
#include "ui/menubaraccessible.h"
#include "ui/rowfocus.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QMenuBar>
#include <QShortcut>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

void TMainForm::createKeyboardUse()
{
    for (QTableView *grid : {GridFiles, GridHistory}) {
        // Tab and Shift+Tab go on to the next control; the arrows move within.
        grid->setTabKeyNavigation(false);
        // The file name at the end of a long path matters most.
        grid->setTextElideMode(Qt::ElideMiddle);
        // The fitting rule sets the starting widths; from the first column
        // the user drags, the widths of that grid are his.
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this, grid](int column, int, int size) {
                    if (fittingColumns)
                        return;
                    (grid == GridFiles ? filesSizedByUser : historySizedByUser) = true;
                    const int last = grid->model()->columnCount() - 1;
                    if (column == last)
                        lastColumnWidth(grid) = size;
                    else if (lastColumnWidth(grid) == 0)
                        lastColumnWidth(grid) = grid->columnWidth(last);
                    stretchLastColumn(grid);
                });
        // Where the keyboard's focus is in the grid: a frame about the current row.
        DrawCurrentRowFrame(grid);
    }

    // Page keys for the whole window: the grids would take Ctrl+PageDown
    // for themselves.
    auto pageKey = [this](const char *name, QList<QKeySequence> keys, int offset) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, offset] { ShowPage(offset); });
        addAction(action);
    };
    pageKey("ActionNextPage", {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    pageKey("ActionPreviousPage",
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
             QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
            -1);
    // A page chosen by its accelerator or the mouse takes the focus to its
    // grid, unless the user is on the page tabs themselves.
    connect(MainPageControl, &QTabWidget::currentChanged, this, [this] {
        if (!MainPageControl->tabBar()->hasFocus())
            focusGridOfPage();
    });

    // Ctrl+C: in the history what "Zkopírovat URL" does while it is enabled
    // (and nothing else), in the queue the selected paths. The grids' own
    // copy of the current cell never replaces the clipboard.
    new QShortcut(QKeySequence::Copy, GridFiles, this, &TMainForm::CopyQueuePaths, Qt::WidgetShortcut);
    new QShortcut(QKeySequence::Copy, GridHistory, this, [this] {
        if (ActionCopyURL->isEnabled())
            ActionCopyURL->trigger();
    }, Qt::WidgetShortcut);

    HideMenuBarSeparatorsFromScreenReaders(menuBar());
}

void TMainForm::ShowPage(int offset)
{
    const int pages = MainPageControl->count();
    MainPageControl->setCurrentIndex((MainPageControl->currentIndex() + offset + pages) % pages);
    focusGridOfPage();
}

void TMainForm::CopyQueuePaths()
{
    QModelIndexList selected = GridFiles->selectionModel()->selectedRows(QueueModel::ColumnFile);
    std::sort(selected.begin(), selected.end());
    QStringList paths;
    for (const QModelIndex &index : std::as_const(selected))
        if (index.row() < queue->count())
            paths << queue->row(index.row()).File.toString();
    // The empty row of an empty queue copies nothing.
    if (!paths.isEmpty())
        QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

bool TMainForm::userSizedColumns(const QTableView *grid) const
{
    return grid == GridFiles ? filesSizedByUser : historySizedByUser;
}

void TMainForm::nameForScreenReaders()
{
    menuBar()->setAccessibleName(Tr("Hlavní nabídka"));
    ActionMainToolBar->setAccessibleName(Tr("Panel nástrojů"));
    // The button that holds the buttons a narrow window has no room for.
    if (auto *more = ActionMainToolBar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setAccessibleName(Tr("Další tlačítka"));
        more->setToolTip(Tr("Další tlačítka"));
    }
    // A tool bar button is named by its caption; a tooltip that says no
    // more than the caption is not read again as its description.
    for (QToolButton *button : ActionMainToolBar->findChildren<QToolButton *>())
        DropRepeatedDescription(button);
    statusBar()->setAccessibleName(Tr("Stavový řádek"));
    // The grip in the corner is for the mouse alone.
    for (QSizeGrip *grip : statusBar()->findChildren<QSizeGrip *>())
        HideFromScreenReaders(grip);
    // Each panel's text is its name; what it reports is its description.
    auto withoutColon = [](QString text) {
        while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    };
    const QString roles[] = {Tr("Stav připojení"), Tr("Rychlost:"), Tr("Přeneseno:"), Tr("Do konce:")};
    for (size_t i = 0; i < statusPanels.size(); ++i)
        statusPanels[i]->setAccessibleDescription(withoutColon(roles[i]));
    // The progress bar is named after the panel that shows its figure.
    ProgressBarOneFile->setAccessibleName(withoutColon(Tr("Přeneseno:")));
    // Qt names the tab bar's scroll buttons once, in the language of that moment.
    for (QToolButton *button : MainPageControl->tabBar()->findChildren<QToolButton *>()) {
        if (button->objectName() == QLatin1String("ScrollLeftButton"))
            button->setAccessibleName(QTabBar::tr("Scroll Left"));
        else if (button->objectName() == QLatin1String("ScrollRightButton"))
            button->setAccessibleName(QTabBar::tr("Scroll Right"));
    }
}
