// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// Any thread: plain values.

// Why an exchange with the service, or the sending of a file, failed: kinds
// that a look afterwards (a retry, the log) can tell apart. Whether trying
// again could help is noted with each.
enum class FailureKind {
    None,
    ConnectionRefused, // nothing listens at the service's (or the proxy's) address; may pass
    HostNotFound,      // the name of the service or the proxy cannot be looked up; may pass
    CannotConnect,     // no connection for another reason (no route, network down); may pass
    ConnectionLost,    // the connection ended before a whole answer came; may pass, but the service may
                       // have read the request whole
    TimedOut,          // a time-out of the client's own, or nothing moved for too long; may pass
    ErrorStatus,       // an answer with an error status: 408, 429 and a 5xx may pass, another 4xx will not
    ProxyRefused,      // the proxy did not accept the credentials; only new settings help
    ProxyDemanded,     // a 407 with no proxy set: the service (or something on the way) has a fault; will not pass
    BadAnswer,         // an answer that cannot be used (too long, a header too large, not HTTP); will not pass
    NoRedirect,        // the upload was taken in without a redirect to its result; may pass
    ServiceRefused,    // the result page names a fault instead of "OK"
    RequestNotBuilt,   // the request could not be built, nothing went out; will not pass
    FileUnreadable,    // the file cannot be opened or read
    NotRegularFile,    // the path names a FIFO, a device, a folder or the like
    FileChanged,       // the file got shorter while it was sent
    BrokenOff,         // the worker broke the exchange off (sending switched off, the program ending)
};

// Which time limit ended an exchange that timed out.
enum class TimeOut {
    None,
    Connect,    // no connection was made in time
    Stall,      // nothing moved for too long while the request's body went out
    NoAnswer,   // connected and the request sent, but no answer began in time
    SlowAnswer, // an answer began but did not end in time
};

struct Failure
{
    FailureKind kind = FailureKind::None;
    long status = 0; // the HTTP status of the last answer, 0 when none came
    QString detail;  // what happened, in libcurl's or the system's words; never a password
    int64_t sent = 0; // bytes of the request's body that went out before it failed
    // What the answer's Retry-After asked for (429 and 503 only); zero when nothing.
    std::chrono::seconds retryAfter{0};
    // The failure came with the result page, after the service had taken the file.
    bool resultPage = false;
    TimeOut timeOut = TimeOut::None; // for TimedOut
    bool connected = false;          // a connection was made and the request went out
    // The service took the whole body of the upload and then gave no
    // answer: it may hold the file.
    bool answerLost = false;

    explicit operator bool() const noexcept { return kind != FailureKind::None; }
};

// The service could not be reached at all: nothing listens at its (or the
// proxy's) address, its name is unknown, there is no route to it, or no
// connection was made in time. An outage rather than a fault of the file.
bool Unreached(const Failure &failure) noexcept;

// What the user is told of the failure, in the language in force: "spojení
// odmítnuto", "HTTP 503", "soubor nelze číst", ... ; for a fault the
// service named, its own words. Empty for None.
QString FailureReason(const Failure &failure);
