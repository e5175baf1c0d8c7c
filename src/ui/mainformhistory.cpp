// SPDX-License-Identifier: GPL-3.0-or-later

// TMainForm: the history page (copying, showing and clearing the addresses
// of ended transfers) and the About box.

#include "ui/mainform.h"

#include "checks/version.h"
#include "core/definitions.h"
#include "core/format.h"
#include "core/historymodel.h"
#include "core/historyview.h"
#include "core/languageswitch.h"
#include "core/programfolder.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "core/userprompt.h"
#include "intake/fileintake.h"
#include "storage/historyexport.h"
#include "ui/aboutbox.h"
#include "ui/dialogrunner.h"
#include "ui/filedialogtexts.h"
#include "ui/forminfo.h"
#include "ui/historydelegate.h"
#include "ui/historyfilterbar.h"
#include "ui/programlifecycle.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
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
    connect(ActionOdeslatZnovu, &QAction::triggered, this, &TMainForm::ActionOdeslatZnovuExecute);
    // A block selected by Shift or Ctrl+A may change what can be sent again.
    connect(GridHistory->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::RefreshActionStates);
    connect(ActionAbout, &QAction::triggered, this, &TMainForm::ActionAboutExecute);
    connect(ActionHledat, &QAction::triggered, this, &TMainForm::ActionHledatExecute);
    connect(ActionExportovatZaznam, &QAction::triggered, this, &TMainForm::ActionExportovatZaznamExecute);

    // A result cell keeps the language of the day it was written: the
    // choice of result matches it in each language the program speaks.
    const QList<QStringList> results = TextsInEveryLanguage(
        {TrNoop("v pořádku").source(), TrNoop("chyba přenosu").source(), TrNoop("zastaveno").source()},
        LocaleFolders());
    historyView->setResultTexts(HistoryViewModel::Result::Sent, results[0]);
    historyView->setResultTexts(HistoryViewModel::Result::Failed, results[1]);
    historyView->setResultTexts(HistoryViewModel::Result::Stopped, results[2]);
    connect(historyFilter, &HistoryFilterBar::filterChanged, this,
            [this](const QString &text, HistoryViewModel::Result result) { applyHistoryFilter(text, int(result)); });
    connect(historyFilter, &HistoryFilterBar::closed, GridHistory, qOverload<>(&QWidget::setFocus));
    connect(historyView, &HistoryViewModel::shownCountChanged, this, &TMainForm::showHistoryCounts);
    showHistoryCounts();

    // A click on a column's header sorts the view by it, the next click
    // reverses, the third shows the stored order again. The queue's order
    // is the sending order and has no such header.
    QHeaderView *header = GridHistory->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sortIndicatorChanged, historyView, &HistoryViewModel::sortBy);
    GridFiles->horizontalHeader()->setSectionsClickable(false);
    GridFiles->horizontalHeader()->setSortIndicatorShown(false);
}

void TMainForm::ActionExportovatZaznamExecute()
{
    QFileDialog dialog(this, Tr("Exportovat záznam přenosu"));
    dialog.setObjectName(QStringLiteral("SaveDialogHistory"));
    FileDialogTexts::apply(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({Tr("Soubory CSV (*.csv)"), Tr("Všechny soubory (*)")});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The question about a file that exists is the program's own box.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(lastExportFolder.isEmpty() ? DocumentsFolder() : lastExportFolder);
    dialog.selectFile(Tr("Záznam přenosu") + QStringLiteral(".csv"));
    if (DialogRunner::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    lastExportFolder = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(path)
        && !Prompt().Confirm(Format(Tr("Soubor %s již existuje.%sChcete ho nahradit?"), {path, LineBreak}),
                             IUserPrompt::Sign::Warning))
        return;

    // The stored rows still being read belong to it too.
    life->finishHistoryLoad();
    // What the grid shows: the rows that match the filter, in its order.
    std::vector<int> rows;
    rows.reserve(size_t(historyView->shownCount()));
    for (int i = 0; i < historyView->shownCount(); ++i)
        rows.push_back(historyView->sourceRow(i));
    const QStringList header{Tr("čas"), Tr("soubor"), Tr("URL"), Tr("výsledek")};
    if (const WriteError failure = ExportHistory(path, header, *history, rows))
        Prompt().ShowWarning(*failure);
    focusGridOfPage();
}

void TMainForm::ActionHledatExecute()
{
    MainPageControl->setCurrentWidget(TabSheetLog);
    historyFilter->open();
    RefreshActionStates();
}

void TMainForm::applyHistoryFilter(const QString &text, int result)
{
    // The current row stays on its history row while that row is shown.
    const QModelIndex current = GridHistory->currentIndex();
    const int currentRow = current.isValid() ? historyView->sourceRow(current.row()) : -1;
    historyView->setFilter(text, HistoryViewModel::Result(result));
    const int row = currentRow >= 0 ? historyView->viewRow(currentRow) : -1;
    const QModelIndex next = historyView->index(std::max(row, 0), std::max(current.column(), 0));
    GridHistory->setCurrentIndex(next);
    if (row >= 0)
        GridHistory->scrollTo(next);
    RefreshActionStates();
}

void TMainForm::showHistoryCounts()
{
    historyFilter->showCounts(historyView->shownCount(), history->count());
}

void TMainForm::GridHistoryClick()
{
    RefreshActionStates();
}

std::vector<int> TMainForm::selectedHistoryRows() const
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
    std::vector<int> rows;
    rows.reserve(size_t(bottom - top + 1));
    for (int row = top; row <= bottom; ++row)
        rows.push_back(historyView->sourceRow(row));
    return rows;
}

QString TMainForm::getHistoryURLs() const
{
    QString text;
    for (int row : selectedHistoryRows()) {
        // The empty row (no history, or none that matches) has no address.
        if (row >= 0)
            text += history->row(row).Url.toString();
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

bool TMainForm::mayBeSentAgain(int row) const
{
    return historyView->hasResult(row, HistoryViewModel::Result::Failed)
           || historyView->hasResult(row, HistoryViewModel::Result::Stopped);
}

QStringList TMainForm::filesToSendAgain(bool &waiting) const
{
    QStringList files;
    QSet<QString> taken;
    // Queued twice, a file would go out twice.
    QSet<QString> queued;
    for (int i = 0; i < queue->count(); ++i)
        queued.insert(queue->row(i).File.toString());
    waiting = false;
    for (int row : selectedHistoryRows()) {
        if (!mayBeSentAgain(row))
            continue;
        const QString file = history->row(row).File.toString();
        if (queued.contains(file)) {
            waiting = true;
            continue;
        }
        if (!taken.contains(file)) {
            taken.insert(file);
            files.append(file);
        }
    }
    return files;
}

void TMainForm::ActionOdeslatZnovuExecute()
{
    bool waiting = false;
    const QStringList files = filesToSendAgain(waiting);
    if (files.isEmpty() && !waiting)
        return;
    // Through the gate every add takes, with the question of a command line:
    // a file gone since gets its warning.
    if (!files.isEmpty() && !intake->ConfirmAndAddFiles(files))
        return;
    MainPageControl->setCurrentWidget(TabSheetFront);
    focusGridOfPage();
}

void TMainForm::ActionClearHistoryExecute()
{
    if (!Prompt().Confirm(Tr("Chcete smazat záznam o přenosu?")))
        return;
    // The stored rows still being read go too.
    life->finishHistoryLoad();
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
