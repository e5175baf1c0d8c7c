// TMainForm: the history page (copying, showing and clearing the addresses
// of ended transfers) and the About box.

#include "ui/mainform.h"

#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/translate.h"
#include "core/userprompt.h"
#include "ui/aboutbox.h"
#include "ui/dialogrunner.h"
#include "ui/forminfo.h"
#include "ui/historydelegate.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <climits>

void TMainForm::createHistoryViewing()
{
    GridHistory->setItemDelegate(new HistoryDelegate(GridHistory));
    // A click, and every change of the current row by the keyboard.
    connect(GridHistory, &QAbstractItemView::clicked, this, &TMainForm::GridHistoryClick);
    connect(GridHistory->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TMainForm::GridHistoryClick);

    connect(ActionCopyURL, &QAction::triggered, this, &TMainForm::ActionCopyURLExecute);
    connect(ActionShowURL, &QAction::triggered, this, &TMainForm::ActionShowURLExecute);
    connect(ActionClearHistory, &QAction::triggered, this, &TMainForm::ActionClearHistoryExecute);
    connect(ActionAbout, &QAction::triggered, this, &TMainForm::ActionAboutExecute);
}

void TMainForm::GridHistoryClick()
{
    RefreshActionStates();
}

QString TMainForm::getHistoryURLs() const
{
    // The block from the top to the bottom selected row; the current row
    // alone where nothing is selected.
    int top = INT_MAX;
    int bottom = -1;
    const QItemSelection selection = GridHistory->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    if (bottom < 0) {
        const QModelIndex current = GridHistory->currentIndex();
        if (!current.isValid())
            return {};
        top = bottom = current.row();
    }

    QString text;
    for (int row = top; row <= bottom; ++row) {
        // The empty row of an empty history has no address.
        if (row < history->count())
            text += history->row(row).Url;
        text += LineBreak;
    }
    return text;
}

void TMainForm::ActionCopyURLExecute()
{
    QGuiApplication::clipboard()->setText(getHistoryURLs());
}

void TMainForm::ActionShowURLExecute()
{
    TFormInfo window(this);
    window.FillInfo(getHistoryURLs());
    DialogRunner::exec(&window);
}

void TMainForm::ActionClearHistoryExecute()
{
    if (!Prompt().Confirm(Tr("Chcete smazat záznam o přenosu?")))
        return;
    {
        // Waits for an activity log entry being written; no box is shown while held.
        LockHold hold(LogLock);
        history->clear();
    }
    RefreshActionStates();
}

void TMainForm::ActionAboutExecute()
{
    {
        TAboutBox box(this);
        DialogRunner::exec(&box);
    }
    focusGridOfPage();
}
