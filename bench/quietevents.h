// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/uploadevents.h"

namespace bench {

// Upload events that nobody watches: UploadFile alone, without a window.
class QuietEvents : public IUploadEvents
{
public:
    void WorkBegin(Direction, int64_t) override {}
    void WorkProgress(Direction, int64_t) override {}
    void WorkEnd(Direction) override {}
    bool BreakOffRequested() const override { return false; }
    void SendingFile(int64_t) override {}
    void ResetStatusTexts() override {}
    void AppendHistoryRow(const QString &, const QString &, const QString &, const QString &) override {}
};

} // namespace bench
