// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A main window built as at a start, in a throwaway program folder, with
// helpers to fill its queue and history and to find its controls.

#include "core/definitions.h"
#include "support/namedchild.h"
#include "core/historymodel.h"
#include "core/queuemodel.h"
#include "core/uithreadcall.h"
#include "support/mainformaccess.h"
#include "ui/mainform.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

class MainFormFixture
{
public:
    // Points the program folder at a folder of its own; call once per test program.
    bool setUpProgramFolder()
    {
        if (!programFolder.isValid())
            return false;
        qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(programFolder.path()));
        return true;
    }

    // A new window after FormCreate, shown and active; no stored lists but
    // the files given (name, contents) in the program folder.
    bool start(const QList<std::pair<QString, QByteArray>> &storedFiles = {})
    {
        if (!create(storedFiles))
            return false;
        form->show();
        form->activateWindow();
        // A headless Weston has no seat, so no window of it is ever active.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            return QTest::qWaitForWindowExposed(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }

    // The same up to the end of FormCreate: not shown, and no event handled yet.
    bool create(const QList<std::pair<QString, QByteArray>> &storedFiles = {})
    {
        for (const QString &name : QDir(programFolder.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(programFolder.filePath(name));
        for (const auto &[name, contents] : storedFiles) {
            QFile file(programFolder.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
                return false;
        }
        ResetProgramState();
        OpenUiThreadCalls();
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        return true;
    }

    void stop()
    {
        TransferInProgress = false;
        form.reset();
        ResetProgramState();
    }

    template <typename T> T *child(const char *name) const { return NamedChild<T>(form.get(), name); }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QTableView *files() const { return child<QTableView>("GridFiles"); }
    QTableView *history() const { return child<QTableView>("GridHistory"); }
    QTabWidget *pages() const { return child<QTabWidget>("MainPageControl"); }
    QueueModel *queueModel() const { return &QueueOf(*form); }
    HistoryModel *historyModel() const { return &HistoryOf(*form); }
    void showHistoryPage() const { pages()->setCurrentIndex(1); }

    // Files "/tmp/q1" ... "/tmp/qN", of 1 byte each.
    void addFiles(int n) const
    {
        LockHold hold(QueueLock);
        const int first = queueModel()->count() + 1;
        for (int i = first; i < first + n; ++i)
            queueModel()->append(QueueRowOf(QStringLiteral("/tmp/q%1").arg(i), 1));
    }
    // The numbers in the names of the queued files: "1 2 3".
    QString queueText() const
    {
        QStringList numbers;
        for (int i = 0; i < queueModel()->count(); ++i)
            numbers << queueModel()->row(i).File.toString().mid(6);
        return numbers.join(QLatin1Char(' '));
    }

    // One history row per character: "u" an upload with the address
    // "http://127.0.0.1:9/f/<row>", "-" a failed transfer without one.
    void addHistory(const QString &rows) const
    {
        for (QChar kind : rows) {
            const int row = historyModel()->count() + 1;
            const bool sent = kind == QLatin1Char('u');
            historyModel()->append(HistoryRowOf(QStringLiteral("1.1.2025 10:00:%1").arg(row, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("/tmp/h%1").arg(row),
                                          sent ? UrlOf(row) : QString(),
                                          sent ? QStringLiteral("v pořádku") : QStringLiteral("chyba přenosu")));
        }
    }
    static QString UrlOf(int row) { return QStringLiteral("http://127.0.0.1:9/f/%1").arg(row); }

    // Rows numbered from 1; the row alone is selected, whatever keys a test
    // before left pressed.
    static void setCurrentRow(QTableView *grid, int row)
    {
        grid->selectionModel()->setCurrentIndex(grid->model()->index(row - 1, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QString programFile(const QString &name) const { return programFolder.filePath(name); }

    std::unique_ptr<TMainForm> form;

private:
    QTemporaryDir programFolder;
};
