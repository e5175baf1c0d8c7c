// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/failure.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class FileSource;
class IWorkEvents;

// How one request ended.
struct HttpResult
{
    int curlCode = 0;         // libcurl's result; 0 when the exchange completed
    long status = 0;          // HTTP status of the last answer; 0 when none came
    QByteArray body;          // the answer's body, up to the request's cap
    bool bodyOverCap = false; // the body was longer than the cap and was cut off
    QByteArray rawLocation;   // the last answer's Location header as received
    QString location;         // that Location resolved against the request's address
    QString errorText;        // libcurl's description of a failure
    bool brokenOff = false;   // the events asked to break the request off
    bool notBuilt = false;    // libcurl refused an option of the request: nothing went out
    bool headerTooLarge = false; // a header line of the answer was beyond libcurl's limit
    bool partFailed = false;  // the file part could not be read to its end
    int systemError = 0;      // the system's errno of a failed connection, 0 when none
    int64_t sent = 0;         // bytes of the request's body that went out
    int64_t retryAfter = 0;   // seconds the answer's Retry-After asked for, 0 when none
    // A limit of the client's own that ended the request (see setStallLimit
    // and setAnswerLimits); a connection not made in time is libcurl's.
    enum class Limit { None, Stall, NoAnswer, AnswerWait, Deadline };
    Limit limit = Limit::None;
    bool connected = false;     // a connection was made and the request began to go out
    bool bodyDelivered = false; // the peer acknowledged every byte of the request's body
    bool answerBegun = false;   // a line of the answer's header came
    bool throughProxy = false; // the request went to a proxy of the settings

    // The request went wrong the way a caller has to treat as an error: no
    // complete answer, a status outside 200 to 299, or an answer that
    // redirects (a Location on any status).
    bool failed() const noexcept
    {
        return curlCode != 0 || status < 200 || status > 299 || !rawLocation.isEmpty();
    }

    // The answer redirects: a Location on any status, or a 3xx other than 304.
    bool redirects() const noexcept
    {
        return !rawLocation.isEmpty() || (status >= 300 && status <= 399 && status != 304);
    }

    // Why the request failed; None when failed() is false. A part that could
    // not be read reads as FileUnreadable: its source knows more.
    Failure failure() const;
};

// Where the requests and the answers' status lines of every client made
// from then on go, a line each as they go out or come in ("> GET
// http://host/login.php?uzivatel=demo&heslo=***", "< HTTP/1.1 200 OK"),
// with the values of the password and the user identifier masked; the
// --verbose trace. Called on the thread of the request. Set once, before any client
// is made; none by default.
using RequestTrace = std::function<void(const QString &line)>;
void SetRequestTrace(RequestTrace trace);

// The line with the values of the query's secrets ("heslo", "user_id")
// written as "***".
QString MaskedRequestLine(const QString &line);

// What the clients of several uploads going at once share: the cookies of
// the one login, and the speed cap, of which each body going out under it
// gets an equal part, so that their sum stays within it. Any thread; it
// lives as long as the last client that shares it.
class HttpShare
{
public:
    HttpShare();
    ~HttpShare();
    HttpShare(const HttpShare &) = delete;
    HttpShare &operator=(const HttpShare &) = delete;

    // MaxBaud divided among the bodies going out now (at least 1 unit when
    // there is a cap); MaxBaud itself while none goes out.
    int32_t capOfOne() const noexcept;
    // Bodies going out now.
    int sending() const noexcept { return bodies.load(); }

private:
    friend class HttpClient;
    struct Private;
    std::unique_ptr<Private> d;
    std::atomic<int> bodies{0};
};

// One libcurl easy handle, used synchronously on one thread. Cookies stay
// with it for its life, redirects are not followed, requests use HTTP/1.1
// and go through no proxy unless setProxy names one (the environment's
// http_proxy is ignored). Progress and break-off go through the events.
class HttpClient
{
public:
    // Longest answer body read by default: far above any real answer of the
    // service, small enough that an endless body cannot exhaust memory.
    static constexpr qsizetype DefaultBodyCap = 4 * 1024 * 1024;

    explicit HttpClient(IWorkEvents *events = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // An HTTP proxy for the following requests; an empty host means none.
    // The credentials, when a user name is given, are sent as Basic. False,
    // with libcurl's reason in problem, when libcurl refuses the settings;
    // until a later call succeeds, no request is built.
    [[nodiscard]] bool setProxy(const QString &host, int port, const QString &userName, const QString &password);

    // Time-outs for the following requests; zero means none of the client's
    // own (a connection attempt then waits as long as the system lets it).
    // False as with setProxy.
    [[nodiscard]] bool setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    // A request during which not a byte moves for this long fails as timed
    // out; zero: never. While the body of a request is complete and its
    // answer awaited, the answer wait applies instead.
    void setStallLimit(std::chrono::milliseconds stall) noexcept;

    // answerWait: how long a request with a body waits for the first line of
    // its answer once the peer has taken the whole body. deadline: how long
    // a request without a body may take as a whole, and a request with one
    // from the first line of its answer on, however slowly it drips. Zero:
    // no limit.
    void setAnswerLimits(std::chrono::milliseconds answerWait, std::chrono::milliseconds deadline) noexcept;

    // From now on the cookies and the speed cap are shared with the other
    // clients given the same share. Before the first request.
    void share(std::shared_ptr<HttpShare> with);

    // libcurl's reason for the last refused setting.
    QString problem() const;

    // Whether libcurl takes the text as a request's address.
    bool takesUrl(const QString &url);

    // freshConnection: on a connection of its own, not one kept from before.
    HttpResult get(const QString &url, qsizetype bodyCap = DefaultBodyCap, bool freshConnection = false);

    // POSTs a multipart form with one part: the open file, read as the
    // request goes out, never whole. libcurl never sends it a second time by
    // itself: the form cannot be rewound.
    HttpResult postFile(const QString &url, const QString &fieldName, FileSource &file, const QString &partFileName,
                        const QString &contentType, qsizetype bodyCap = DefaultBodyCap);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
