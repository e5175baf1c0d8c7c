// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/failure.h"

#include <QString>

#include <stdexcept>

// A failed exchange with the service that its caller has to deal with (the
// login: no connection, an error status, a redirect, a proxy that refused the
// credentials; settings libcurl refuses). The text never holds a password or
// an address.
//
// Thrown and caught on the thread that made the request.
class TransferError : public std::runtime_error
{
public:
    TransferError(const QString &text, Failure failure)
        : std::runtime_error(text.toStdString()), Reason(std::move(failure))
    {
    }

    QString text() const { return QString::fromStdString(what()); }
    // The worker itself broke the request off.
    bool brokenOff() const noexcept { return Reason.kind == FailureKind::BrokenOff; }
    // The HTTP status of the answer, 0 when none was received.
    long status() const noexcept { return Reason.status; }
    const Failure &failure() const noexcept { return Reason; }

private:
    Failure Reason;
};
