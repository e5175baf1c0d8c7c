// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

// Calls a function at most once per interval: a request made sooner is
// carried out once the interval has passed, however many came meanwhile,
// so the last state is always the one sent. User-interface thread.
class PacedCall : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PacedCall)

public:
    PacedCall(int intervalMs, std::function<void()> call, QObject *parent = nullptr);

    void request();
    // A request is waiting for the interval to pass.
    bool pending() const;

private:
    void fire();

    const int intervalMs;
    const std::function<void()> call;
    QElapsedTimer sinceLast;
    QTimer *timer = nullptr;
};
