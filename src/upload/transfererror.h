#pragma once

#include <QString>

#include <stdexcept>

// A failed exchange with the service that its caller has to deal with (the
// login: no connection, an error status, a redirect, a proxy that refused the
// credentials). The text never holds a password or an address.
class TransferError : public std::runtime_error
{
public:
    TransferError(const QString &text, bool brokenOff, long status = 0)
        : std::runtime_error(text.toStdString()), BrokenOff(brokenOff), Status(status)
    {
    }

    QString text() const { return QString::fromStdString(what()); }
    // The worker itself broke the request off.
    bool brokenOff() const noexcept { return BrokenOff; }
    // The HTTP status of the answer, 0 when none was received.
    long status() const noexcept { return Status; }

private:
    bool BrokenOff;
    long Status;
};
