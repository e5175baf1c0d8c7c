// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How tests reach into the main window. Everything a user can do goes
// through its actions and controls, found by object name; the models are
// reached through their grids. TMainForm::TestAccess is for the little
// that no control shows.

#include "core/historymodel.h"
#include "core/historyview.h"
#include "core/queuemodel.h"
#include "ui/mainform.h"
#include "app/session.h"

#include <QTableView>

struct TMainForm::TestAccess
{
    // The upload worker, whose passes show that it looked and left a row
    // alone; null for a window without one.
    static const TThreadUpload *uploadWorker(const TMainForm &form) { return form.session->uploadWorker(); }
    // The run behind the window.
    static Session &session(const TMainForm &form) { return *form.session; }
};

inline QueueModel &QueueOf(const QWidget &form)
{
    return *qobject_cast<QueueModel *>(form.findChild<QTableView *>(QStringLiteral("GridFiles"))->model());
}

// The history itself, behind the filtered and sorted view the grid shows.
inline HistoryViewModel &HistoryViewOf(const QWidget &form)
{
    return *qobject_cast<HistoryViewModel *>(form.findChild<QTableView *>(QStringLiteral("GridHistory"))->model());
}

inline HistoryModel &HistoryOf(const QWidget &form)
{
    return HistoryViewOf(form).history();
}
