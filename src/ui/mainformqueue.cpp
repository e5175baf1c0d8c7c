// SPDX-License-Identifier: GPL-3.0-or-later

// TMainForm: adding files and editing the queue.

#include "ui/mainform.h"

#include "checks/version.h"
#include "core/definitions.h"
#include "core/queueeditor.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "core/userprompt.h"
#include "intake/fileintake.h"
#include "ui/dialogrunner.h"
#include "ui/filedialogtexts.h"
#include "ui/filedroptarget.h"
#include "ui/queuedelegate.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace {

// The wait cursor for as long as it lives; the cursor shown before comes back.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would pop Qt's stack of override cursors a second time in its destructor and take
    // away a cursor somebody else had set, so copying is ruled out.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A dialog title made from an action's caption: no accelerator mark, no dots.
QString titleFromCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    // Dots and blanks go one at a time from the end, in whatever order they stand: "&Add folder
    // ..." becomes "Add folder". An empty string ends with neither, so a caption made of dots
    // alone stops the loop as well.
    while (caption.endsWith(QLatin1Char('.')) || caption.endsWith(QLatin1Char(' ')))
        caption.chop(1);
    return caption;
}

} // namespace

void TMainForm::createQueueEditing()
{
    // Both helpers are built on the same queue model by reference, so the queue must exist before
    // this runs and must outlive them.
    intake = std::make_unique<FileIntake>(*queue);
    editor = std::make_unique<QueueEditor>(*queue);
    // A view does not take ownership of its item delegate; the parent given here is what frees it
    // along with the grid.
    GridFiles->setItemDelegate(new QueueDelegate(GridFiles));

    connect(ActionPridatSoubor, &QAction::triggered, this, &TMainForm::ActionPridatSouborExecute);
    connect(ActionPridatAdresar, &QAction::triggered, this, &TMainForm::ActionPridatAdresarExecute);
    connect(ActionOdstranitSoubor, &QAction::triggered, this, &TMainForm::ActionOdstranitSouborExecute);
    connect(ActionMoveUp, &QAction::triggered, this, &TMainForm::ActionMoveUpExecute);
    connect(ActionMoveDown, &QAction::triggered, this, &TMainForm::ActionMoveDownExecute);
    connect(ActionClearFront, &QAction::triggered, this, &TMainForm::ActionClearFrontExecute);
}

void TMainForm::enableFileDrops()
{
    // A second call must not get further: another drop target on the same viewport would bring
    // another connection to the intake.
    if (fileDrops)
        return;
    // Only the queue view takes drops. The paths arrive after the drop has
    // been accepted, so the question does not hold up the drag's source.
    fileDrops = new FileDropTarget(GridFiles->viewport());
    connect(fileDrops, &FileDropTarget::filesDropped, this,
            [this](const QStringList &paths) { intake->AddPaths(paths); });
}

void TMainForm::showQueuePage()
{
    MainPageControl->setCurrentWidget(TabSheetFront);
    GridFiles->setFocus();
}

void TMainForm::ActionPridatSouborExecute()
{
    QFileDialog dialog(this, Tr("Přidat soubor(y) do fronty"));
    dialog.setObjectName(QStringLiteral("OpenDialogFiles"));
    FileDialogTexts::apply(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!lastFileFolder.isEmpty())
        dialog.setDirectory(lastFileFolder);
    if (DialogRunner::exec(&dialog) != QDialog::Accepted)
        return;
    // The folder is remembered only once the choice is accepted, so a cancelled dialog leaves the
    // earlier starting folder in force.
    lastFileFolder = dialog.directory().absolutePath();
    intake->AddPaths(dialog.selectedFiles());
    showQueuePage();
}

void TMainForm::ActionPridatAdresarExecute()
{
    QFileDialog dialog(this, titleFromCaption(ActionPridatAdresar->text()));
    dialog.setObjectName(QStringLiteral("OpenDialogFolder"));
    FileDialogTexts::apply(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(DocumentsFolder());
    // The check for an empty selection must come before constFirst below, which needs at least one
    // entry.
    if (DialogRunner::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString folder = dialog.selectedFiles().constFirst();
    {
        // The block ends the wait cursor as soon as the folder has been taken in, before the page
        // is switched; the dialog has already been answered by then, so it never shows under that
        // cursor.
        const WaitCursor wait;
        intake->AddPaths({folder});
    }
    showQueuePage();
}

// The row counts from 1, as the editor counts them, not from 0 as in the model.
void TMainForm::RemoveFileAt(int row)
{
    {
        // The count, the sending switch and the removal belong together under one hold of the
        // lock; read outside it, the count could be out of date by the time the row goes. The lock
        // is released before the page is shown.
        LockHold hold(QueueLock);
        editor->RemoveQueueRow(row, QueueCount, !UploadSwitch);
    }
    showQueuePage();
}

void TMainForm::ActionOdstranitSouborExecute()
{
    RemoveFileAt(currentQueueRow());
}

void TMainForm::MoveRowDown()
{
    selectMovedRow(editor->MoveRowDown(currentQueueRow()));
}

void TMainForm::MoveRowUp()
{
    selectMovedRow(editor->MoveRowUp(currentQueueRow()));
}

// Takes the editor's answer to a move: the new row counted from 1, or 0 when there is no row to
// select. Row 3 therefore becomes model row 2. With 0 the selection and the action states stay as
// they were.
void TMainForm::selectMovedRow(int row)
{
    if (!row)
        return;
    // Without a current cell the column is -1, which would make an invalid index; column 0 is used
    // then. Otherwise the user stays in the column he was in.
    const int column = std::max(0, GridFiles->currentIndex().column());
    GridFiles->setCurrentIndex(queue->index(row - 1, column));
    RefreshActionStates();
}

void TMainForm::ActionMoveDownExecute()
{
    MoveRowDown();
    showQueuePage();
}

void TMainForm::ActionMoveUpExecute()
{
    MoveRowUp();
    showQueuePage();
}

void TMainForm::ActionClearFrontExecute()
{
    // Anything but a yes leaves the queue untouched.
    if (!Prompt().Confirm(Tr("Chcete vyprázdnit frontu souborů?"), IUserPrompt::Sign::Warning))
        return;
    editor->ClearQueue();
    RefreshActionStates();
}

void TMainForm::sizeLimitSettled()
{
    // Its warnings come after whatever the user is answering now.
    if (DialogRunner::depth() > 0) {
        // Looks again every 50 ms until no dialog is open, and only then passes the news on. The
        // form is the timer's context, so a pending call is dropped if the form is destroyed
        // first.
        QTimer::singleShot(50, this, &TMainForm::sizeLimitSettled);
        return;
    }
    intake->SizeLimitSettled();
}
