// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/missingfilesdialog.h"

#include "core/format.h"
#include "core/translate.h"
#include "ui/dialogfit.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// The opening size; longer texts or a larger font get more.
constexpr QSize DesignedSize(560, 360);

} // namespace

MissingFilesDialog::MissingFilesDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MissingFilesDialog"));

    LabelCount = new QLabel(this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    // Plain text stops the label from guessing at markup and keeps the line break that
    // retranslateUi puts in.
    LabelCount->setTextFormat(Qt::PlainText);
    LabelCount->setWordWrap(true);

    model = new QStringListModel(this);
    ListFiles = new QListView(this);
    ListFiles->setObjectName(QStringLiteral("ListFiles"));
    ListFiles->setModel(model);
    ListFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows of one height keep a list of a million paths quick.
    ListFiles->setUniformItemSizes(true);
    // A long path loses its middle, so both its first folders and its file name stay visible.
    ListFiles->setTextElideMode(Qt::ElideMiddle);
    LabelCount->setBuddy(ListFiles);
    // Ctrl+C copies the selected paths; the list view alone would copy one.
    auto *copySelected = new QAction(ListFiles);
    copySelected->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the list itself has the focus.
    copySelected->setShortcutContext(Qt::WidgetShortcut);
    connect(copySelected, &QAction::triggered, this, [this] { copyToClipboard(true); });
    ListFiles->addAction(copySelected);

    ButtonCopy = new QPushButton(this);
    ButtonCopy->setObjectName(QStringLiteral("ButtonCopy"));
    ButtonOK = new QPushButton(this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // Enter presses the focused button; elsewhere it means OK.
    ButtonOK->setDefault(true);
    ButtonCopy->setAutoDefault(true);
    connect(ButtonCopy, &QPushButton::clicked, this, [this] { copyToClipboard(false); });
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonCopy);
    buttons->addWidget(ButtonOK);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelCount);
    // The stretch of 1 gives the list the extra height when the window grows.
    layout->addWidget(ListFiles, 1);
    layout->addLayout(buttons);

    // This comes after the layout is filled, because retranslateUi uses every widget and measures
    // the layout; centring follows, once the size is known.
    retranslateUi();
    CentreOnScreen(this);
}

void MissingFilesDialog::setFiles(const QStringList &files)
{
    model->setStringList(files);
    // The new count changes the sentence, and with it the size the window needs.
    retranslateUi();
}

QStringList MissingFilesDialog::files() const
{
    return model->stringList();
}

QString MissingFilesDialog::text() const
{
    return LabelCount->text();
}

void MissingFilesDialog::retranslateUi()
{
    setWindowTitle(Tr("Chybějící soubory"));
    // The count is read from the model, so it is 0 until setFiles has run.
    LabelCount->setText(Format(Tr("Těchto %d souborů neexistuje.%sNebudou odeslány."),
                               {int(model->rowCount()), QStringLiteral("\n")}));
    ListFiles->setAccessibleName(Tr("Chybějící soubory"));
    ButtonCopy->setText(Tr("Do schránky"));
    ButtonCopy->setToolTip(Tr("Zkopírovat celý text do systémové schránky"));
    ButtonOK->setText(Tr("OK"));
    // The list may be long: the window can be made larger, never smaller
    // than its texts need.
    layout()->invalidate();
    setMinimumSize(layout()->totalMinimumSize());
    // Each step takes the larger width and height: a window of 700x300 with a hint of 400x380
    // becomes 700x360, then 700x380. Starting from the present size, a change of language does not
    // shrink it. If the screen has room for only 1000x350, the result is cut to 700x350, but the
    // minimum size still wins over the room.
    QSize wanted = size().expandedTo(DesignedSize).expandedTo(layout()->totalSizeHint());
    if (const QRect room = RoomOnScreen(this); room.isValid())
        wanted = wanted.boundedTo(room.size()).expandedTo(minimumSize());
    resize(wanted);
    // A window that grows in place can pass the screen's edge, so its position is looked at after
    // the resize.
    KeepOnScreen(this);
}

// Qt sends LanguageChange when a translator is installed or removed, so an open window changes its
// texts at once. The base class gets the event in either case.
void MissingFilesDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void MissingFilesDialog::copyToClipboard(bool selectedOnly)
{
    QStringList paths;
    if (selectedOnly) {
        QModelIndexList selected = ListFiles->selectionModel()->selectedRows();
        // The selection lists rows in no promised order; sorting the indexes restores the list's
        // order, so picking row 5 and then row 2 copies 2 before 5.
        std::sort(selected.begin(), selected.end());
        for (const QModelIndex &index : std::as_const(selected))
            paths << index.data().toString();
    }
    // Both ways to copy everything meet here: the button, which skips the selection, and Ctrl+C
    // with nothing selected.
    if (paths.isEmpty())
        paths = model->stringList();
    // Lines end in LF, as text on the Linux clipboard does.
    QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}
