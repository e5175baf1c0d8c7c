// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A queue with its intake and a scratch folder; the intake's boxes are real
// message boxes, for DialogAnswerer to answer.

#include "core/queuemodel.h"
#include "intake/fileintake.h"
#include "ui/messageboxes.h"

#include <QStringList>
#include <QTemporaryDir>

struct IntakeFixture
{
    IntakeFixture() { SetPrompt(&boxes); }
    ~IntakeFixture() { SetPrompt(nullptr); }
    IntakeFixture(const IntakeFixture &) = delete;
    IntakeFixture &operator=(const IntakeFixture &) = delete;

    QStringList queuedFiles() const
    {
        QStringList files;
        for (int i = 0; i < queue.count(); ++i)
            files.append(queue.row(i).File.toString());
        return files;
    }

    QTemporaryDir dir;
    QueueModel queue;
    FileIntake intake{queue};
    MessageBoxes boxes;
};
