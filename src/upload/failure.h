#pragma once

#include <QString>

// Why an exchange with the service, or the sending of a file, failed: kinds
// that a look afterwards (a retry, the log) can tell apart. Whether trying
// again could help is noted with each.
enum class FailureKind {
    None,
    CannotConnect,   // no connection to the service or the proxy (refused, unreachable, no such host); may pass
    ConnectionLost,  // the connection ended before a whole answer came; may pass, but the service may
                     // have read the request whole
    TimedOut,        // a time-out of the client's own; may pass
    ErrorStatus,     // an answer with an error status: a 5xx may pass, a 4xx will not
    ProxyRefused,    // the proxy did not accept the credentials; only new settings help
    BadAnswer,       // an answer that cannot be used (too long, a header too large, not HTTP); will not pass
    NoRedirect,      // the upload was taken in without a redirect to its result
    ServiceRefused,  // the result page names a fault instead of "OK"
    RequestNotBuilt, // the request could not be built, nothing went out; will not pass
    FileUnreadable,  // the file cannot be opened or read
    NotRegularFile,  // the path names a FIFO, a device, a folder or the like
    FileChanged,     // the file got shorter while it was sent
    BrokenOff,       // the worker broke the exchange off (sending switched off, the program ending)
};

struct Failure
{
    FailureKind kind = FailureKind::None;
    long status = 0; // the HTTP status of the last answer, 0 when none came
    QString detail;  // what happened, in libcurl's or the system's words; never a password

    explicit operator bool() const noexcept { return kind != FailureKind::None; }
};
