// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/httpclient.h"

#include "core/definitions.h"
#include "upload/filesource.h"
#include "upload/sendthrottle.h"
#include "upload/workevents.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <linux/sockios.h>
#include <poll.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long the request loop waits for the connection before it looks at the
// break-off request again, so a stop is seen promptly even while nothing moves.
constexpr int PollSliceMs = 20;

// A large upload buffer means fewer, larger writes to the connection; but a
// block read from the file is copied on into the connection right after,
// and at 256 KiB it is still in the processor's cache then (1 MiB blocks
// cost a fifth more processor time from tmpfs).
constexpr long UploadBufferSize = 256 * 1024;

// Stands for "no time-out of our own": far beyond any the system applies.
constexpr long NoTimeoutMs = INT_MAX;

void initLibcurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter
{
    void operator()(CURL *h) const noexcept { curl_easy_cleanup(h); }
};
struct MultiDeleter
{
    void operator()(CURLM *m) const noexcept { curl_multi_cleanup(m); }
};
struct SlistDeleter
{
    void operator()(curl_slist *l) const noexcept { curl_slist_free_all(l); }
};
struct MimeDeleter
{
    void operator()(curl_mime *m) const noexcept { curl_mime_free(m); }
};
struct UrlDeleter
{
    void operator()(CURLU *u) const noexcept { curl_url_cleanup(u); }
};

using Clock = std::chrono::steady_clock;

// Bytes written to the connection that its peer has not acknowledged yet;
// -1 when the system cannot say.
int unacknowledgedBytes(curl_socket_t socket)
{
    int count = 0;
    if (socket == CURL_SOCKET_BAD || ::ioctl(socket, SIOCOUTQ, &count) != 0)
        return -1;
    return count;
}

// What the system knows of a connection: its state and its byte counts.
struct TcpCounts
{
    int state = 0;           // as the kernel numbers them; 0 when unknown
    uint64_t acked = 0;      // of what was written, acknowledged by the peer
    uint64_t received = 0;   // from the peer
    bool operator==(const TcpCounts &) const = default;
};

// The kernel's numbers of the states looked at (include/net/tcp_states.h).
constexpr int TcpStateClose = 7;     // reset, or never connected
constexpr int TcpStateCloseWait = 8; // the peer has ended its side

std::optional<TcpCounts> tcpCounts(curl_socket_t socket)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (socket == CURL_SOCKET_BAD || ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return std::nullopt;
    return TcpCounts{info.tcpi_state, info.tcpi_bytes_acked, info.tcpi_bytes_received};
}

// How long a connection the peer closed is watched for the reset that says
// it threw away what it had not read: a peer that closes with data unread
// sends it right after its FIN (a busy one maybe a little later).
constexpr int ResetWatchMs = 1000;

// One direction of a request's body: begins when its first byte moves,
// ends when its count reaches the announced size or the request ends.
struct Phase
{
    bool active = false;
    bool over = false;
    curl_off_t last = 0;
};

// libcurl's name of an option, for the reason a request was not built.
QString optionName(CURLoption option)
{
    const curl_easyoption *known = curl_easy_option_by_id(option);
    return known && known->name ? QStringLiteral("CURLOPT_") + QString::fromLatin1(known->name)
                                : QStringLiteral("option %1").arg(int(option));
}

QString limitText(HttpResult::Limit limit)
{
    switch (limit) {
    case HttpResult::Limit::Stall:
        return QStringLiteral("nothing moved for too long");
    case HttpResult::Limit::NoAnswer:
        return QStringLiteral("no answer came");
    case HttpResult::Limit::AnswerWait:
        return QStringLiteral("no answer came after the whole body");
    case HttpResult::Limit::Deadline:
        return QStringLiteral("the answer took too long");
    case HttpResult::Limit::None:
        break;
    }
    return {};
}

QString refusal(const QString &what, CURLcode code)
{
    return what + QStringLiteral(": ") + QString::fromUtf8(curl_easy_strerror(code));
}

} // namespace

static RequestTrace &requestTrace()
{
    static RequestTrace trace;
    return trace;
}

struct HttpClient::Private
{
    using Direction = IWorkEvents::Direction;

    Private() = default;
    Private(const Private &) = delete;
    Private &operator=(const Private &) = delete;
    // The handles go first: closing the kept connection calls back here.
    ~Private()
    {
        easy.reset();
        multi.reset();
    }

    IWorkEvents *events = nullptr;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Settings libcurl refused; while one is set no request is built.
    bool proxySet = false;
    QString proxyProblem;
    QString timeoutProblem;
    QString resetProblem; // the handle could not be cleared after a POST
    QString lastProblem;

    // The limits of the client's own. libcurl's low-speed check is not used:
    // it cannot tell the wait for an answer from a stall.
    std::chrono::milliseconds stallLimit{0};
    std::chrono::milliseconds answerWait{0};
    std::chrono::milliseconds answerDeadline{0};

    // The one connection (at most one is kept): what of a body its peer has
    // taken is asked of its socket.
    curl_socket_t socket = CURL_SOCKET_BAD;
    // When the request's connection was closed under it: what its peer had
    // not acknowledged, and whether it had reset the connection.
    int unackedAtClose = -1;
    bool resetAtClose = false;
    // Closed by its peer without an answer after taking the whole body: kept
    // open until the request's end to see whether a reset follows.
    curl_socket_t lingering = CURL_SOCKET_BAD;
    bool performing = false;

    // How far the request under way has come, for those limits.
    struct Watch
    {
        bool hasBody = false;
        bool requestSent = false;
        bool delivered = false;
        bool answerBegun = false;
        bool awaitingShown = false;
        int unacked = -1;
        // The connection's counts when the request began (zero for one
        // opened under it), and the last seen.
        curl_socket_t countedSocket = CURL_SOCKET_BAD;
        TcpCounts base;
        TcpCounts lastCounts;
        curl_off_t movedUp = 0;
        curl_off_t movedDown = 0;
        Clock::time_point start;
        Clock::time_point lastMoved;
        Clock::time_point deliveredAt;
        Clock::time_point answerAt;
    } watch;

    // State of the request under way.
    QString buildProblem; // the first option of the request that libcurl refused
    QByteArray body;
    qsizetype bodyCap = DefaultBodyCap;
    bool bodyOverCap = false;
    bool breakOffSeen = false;
    bool readFailed = false;
    Phase send;
    Phase receive;

    // The file part of a POST.
    FileSource *file = nullptr;
    qint64 fileSize = 0;
    qint64 fileOffset = 0;
    SendThrottle throttle;
    // Shared with the clients of the other uploads going at once; the body
    // under way holds a part of its cap until its last byte has gone.
    std::shared_ptr<HttpShare> shared;
    bool holdsCapPart = false;
    std::function<bool()> stopWhileThrottled;
    SendThrottle::Pause pauseWhileThrottled;

    // Sets an option of the handle; the first refusal is kept in problem.
    template <typename T>
    bool set(CURLoption option, T value, QString &problem)
    {
        const CURLcode code = curl_easy_setopt(easy.get(), option, value);
        if (code != CURLE_OK && problem.isEmpty())
            problem = refusal(optionName(option), code);
        return code == CURLE_OK;
    }

    // An option of the request under way.
    template <typename T>
    void request(CURLoption option, T value)
    {
        set(option, value, buildProblem);
    }

    // A step of building the form.
    void form(CURLcode code, const char *step)
    {
        if (code != CURLE_OK && buildProblem.isEmpty())
            buildProblem = refusal(QString::fromLatin1(step), code);
    }

    bool breakOffRequested()
    {
        if (events && events->BreakOffRequested()) {
            breakOffSeen = true;
            return true;
        }
        return false;
    }

    void endPhase(Direction direction, Phase &phase)
    {
        phase.active = false;
        phase.over = true;
        events->WorkEnd(direction);
    }

    void track(Direction direction, Phase &phase, curl_off_t total, curl_off_t now)
    {
        if (phase.over || now == phase.last || now <= 0)
            return;
        if (!phase.active) {
            // An answer that starts while the body is still going out ends the sending.
            if (direction == Direction::Receive && send.active)
                endPhase(Direction::Send, send);
            phase.active = true;
            events->WorkBegin(direction, int64_t(total));
        }
        phase.last = now;
        events->WorkProgress(direction, int64_t(now));
        if (total > 0 && now >= total)
            endPhase(direction, phase);
    }

    void endOpenPhases()
    {
        if (send.active)
            endPhase(Direction::Send, send);
        if (receive.active)
            endPhase(Direction::Receive, receive);
    }

    void noteMoved(curl_off_t up, curl_off_t down)
    {
        if (up != watch.movedUp || down != watch.movedDown) {
            watch.movedUp = up;
            watch.movedDown = down;
            watch.lastMoved = Clock::now();
        }
    }

    void answerAwaited(bool awaited)
    {
        if (awaited == watch.awaitingShown)
            return;
        watch.awaitingShown = awaited;
        if (events)
            events->AnswerAwaited(awaited);
    }

    static size_t onHeader(char *, size_t size, size_t count, void *self)
    {
        auto *d = static_cast<Private *>(self);
        const Clock::time_point now = Clock::now();
        d->answerBegins(now);
        d->watch.lastMoved = now;
        return size * count;
    }

    static curl_socket_t onOpenSocket(void *self, curlsocktype, curl_sockaddr *address)
    {
        auto *d = static_cast<Private *>(self);
        const curl_socket_t made = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (made == CURL_SOCKET_BAD)
            return CURL_SOCKET_BAD;
        d->socket = made;
        return made;
    }

    static int onCloseSocket(void *self, curl_socket_t closing)
    {
        auto *d = static_cast<Private *>(self);
        if (closing == d->socket) {
            // Asked before it goes: what the peer never acknowledged tells
            // whether it had the whole body. The kernel acknowledges what
            // its program may never read; a program that closes with data
            // unread resets the connection.
            d->unackedAtClose = unacknowledgedBytes(closing);
            const int state = tcpCounts(closing).value_or(TcpCounts{}).state;
            d->resetAtClose = state == TcpStateClose;
            d->socket = CURL_SOCKET_BAD;
            if (d->performing && d->watch.hasBody && !d->watch.answerBegun && d->unackedAtClose == 0
                && state == TcpStateCloseWait && d->lingering == CURL_SOCKET_BAD) {
                d->lingering = closing;
                return 0;
            }
        }
        return ::close(closing);
    }

    void answerBegins(Clock::time_point now)
    {
        if (watch.answerBegun)
            return;
        watch.answerBegun = true;
        watch.answerAt = now;
        answerAwaited(false);
    }

    // What the connection itself says moved: acknowledgements of what went
    // out, and bytes of an answer (also of a header line not yet whole).
    void watchConnection(Clock::time_point now)
    {
        Watch &w = watch;
        const std::optional<TcpCounts> counts = tcpCounts(socket);
        if (!counts)
            return;
        if (socket != w.countedSocket) {
            w.countedSocket = socket;
            w.base = w.lastCounts = TcpCounts{counts->state, 0, 0};
        }
        if (counts->acked != w.lastCounts.acked || counts->received != w.lastCounts.received)
            w.lastMoved = now;
        w.lastCounts = *counts;
        if (counts->received > w.base.received)
            answerBegins(now);
    }

    // Which of the client's own limits the request has passed, if any.
    HttpResult::Limit limitPassed()
    {
        using Limit = HttpResult::Limit;
        Watch &w = watch;
        const Clock::time_point now = Clock::now();
        watchConnection(now);
        if (!w.requestSent) {
            curl_off_t before = 0;
            curl_easy_getinfo(easy.get(), CURLINFO_PRETRANSFER_TIME_T, &before);
            if (before > 0 || w.answerBegun || send.active || send.over) {
                w.requestSent = true;
                w.lastMoved = now;
            }
        }
        if (!w.hasBody && answerDeadline.count() > 0 && now - w.start > answerDeadline)
            return Limit::Deadline;
        // Making the connection is libcurl's to time.
        if (!w.requestSent)
            return Limit::None;
        if (w.hasBody && !w.delivered && !w.answerBegun) {
            if (send.over) {
                // Written whole; taken whole once the peer has acknowledged
                // the last byte.
                const int unacked = unacknowledgedBytes(socket);
                if (unacked <= 0) {
                    w.delivered = true;
                    w.deliveredAt = now;
                    answerAwaited(true);
                } else if (unacked != w.unacked) {
                    w.unacked = unacked;
                    w.lastMoved = now;
                }
            }
            if (!w.delivered)
                return stallLimit.count() > 0 && now - w.lastMoved > stallLimit ? Limit::Stall : Limit::None;
        }
        if (w.hasBody && !w.answerBegun)
            return answerWait.count() > 0 && now - w.deliveredAt > answerWait ? Limit::AnswerWait : Limit::None;
        if (stallLimit.count() > 0 && now - w.lastMoved > stallLimit)
            return w.answerBegun ? Limit::Stall : Limit::NoAnswer;
        if (w.hasBody && answerDeadline.count() > 0 && now - w.answerAt > answerDeadline)
            return Limit::Deadline;
        return Limit::None;
    }

    static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
    {
        auto *d = static_cast<Private *>(self);
        if (!d->events)
            return 0;
        if (d->breakOffRequested())
            return 1;
        d->noteMoved(ulNow, dlNow);
        d->track(Direction::Send, d->send, ulTotal, ulNow);
        d->track(Direction::Receive, d->receive, dlTotal, dlNow);
        return 0;
    }

    // The first line of what went out, and the status lines that came in.
    static int onDebug(CURL *easy, curl_infotype type, char *data, size_t size, void *)
    {
        const QByteArrayView text(data, qsizetype(size));
        if (type == CURLINFO_HEADER_OUT) {
            // The method, and the whole address: the request line alone
            // would not say which server it went to.
            const qsizetype space = text.indexOf(' ');
            const char *url = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
            requestTrace()(QStringLiteral("> ") + QString::fromLatin1(space < 0 ? text : text.first(space))
                           + QLatin1Char(' ') + MaskedRequestLine(QString::fromUtf8(url ? url : "")));
        } else if (type == CURLINFO_HEADER_IN && text.startsWith("HTTP/")) {
            requestTrace()(QStringLiteral("< ") + QString::fromUtf8(text).trimmed());
        }
        return 0;
    }

    static size_t onBody(char *data, size_t size, size_t count, void *self)
    {
        auto *d = static_cast<Private *>(self);
        const size_t length = size * count;
        if (qsizetype(length) > d->bodyCap - d->body.size()) {
            d->bodyOverCap = true;
            return 0; // ends the request with a write error
        }
        d->body.append(data, qsizetype(length));
        return length;
    }

    static size_t onReadFile(char *buffer, size_t size, size_t count, void *self)
    {
        auto *d = static_cast<Private *>(self);
        size_t wanted = size * count;
        const qint64 left = d->fileSize - d->fileOffset;
        if (left <= 0)
            return 0;
        if (qint64(wanted) > left)
            wanted = size_t(left);
        const size_t admitted = d->throttle.admit(wanted, d->pauseWhileThrottled);
        if (admitted == 0)
            return CURL_READFUNC_ABORT; // broken off while waiting for the cap
        const int64_t got = d->file->read(buffer, int64_t(admitted), d->stopWhileThrottled);
        if (got <= 0) {
            // Broken off while the file stalled; or unreadable, or shorter
            // than when the request began.
            if (!d->breakOffSeen)
                d->readFailed = true;
            return CURL_READFUNC_ABORT;
        }
        d->fileOffset += got;
        if (d->fileOffset >= d->fileSize)
            d->releaseCapPart();
        return size_t(got);
    }

    void releaseCapPart() noexcept
    {
        if (shared && std::exchange(holdsCapPart, false))
            --shared->bodies;
    }

    void startRequest(const QString &url, qsizetype cap)
    {
        body.clear();
        bodyCap = cap;
        bodyOverCap = false;
        breakOffSeen = false;
        readFailed = false;
        send = {};
        receive = {};
        errorBuffer[0] = '\0';
        watch = {};
        watch.start = watch.lastMoved = Clock::now();
        // A kept connection counts from here on.
        if (const std::optional<TcpCounts> counts = tcpCounts(socket)) {
            watch.countedSocket = socket;
            watch.base = watch.lastCounts = *counts;
        }
        unackedAtClose = -1;
        resetAtClose = false;
        buildProblem = !resetProblem.isEmpty()     ? resetProblem
                       : !proxyProblem.isEmpty()   ? proxyProblem
                                                   : timeoutProblem;
        request(CURLOPT_URL, url.toUtf8().constData());
        request(CURLOPT_FRESH_CONNECT, 0L);
    }

    QByteArray lastLocation()
    {
        curl_header *header = nullptr;
        if (curl_easy_header(easy.get(), "Location", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header
            || !header->value)
            return {};
        return QByteArray(header->value).trimmed();
    }

    QString resolve(const QByteArray &location)
    {
        const char *effective = nullptr;
        curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
        std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
        if (!url || !effective || curl_url_set(url.get(), CURLUPART_URL, effective, 0) != CURLUE_OK
            || curl_url_set(url.get(), CURLUPART_URL, location.constData(), CURLU_URLENCODE | CURLU_ALLOW_SPACE)
                   != CURLUE_OK)
            return {};
        char *resolved = nullptr;
        if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK || !resolved)
            return {};
        const QString text = QString::fromUtf8(resolved);
        curl_free(resolved);
        return text;
    }

    HttpResult notBuilt()
    {
        HttpResult result;
        result.curlCode = int(CURLE_BAD_FUNCTION_ARGUMENT);
        result.notBuilt = true;
        result.errorText = buildProblem;
        return result;
    }

    HttpResult perform()
    {
        // A request libcurl did not take whole is not sent at all.
        if (!buildProblem.isEmpty())
            return notBuilt();

        CURLcode code = CURLE_OK;
        performing = true;
        CURLMcode multiCode = curl_multi_add_handle(multi.get(), easy.get());
        bool stoppedHere = false;
        HttpResult::Limit limit = HttpResult::Limit::None;
        int running = 1;
        while (multiCode == CURLM_OK) {
            multiCode = curl_multi_perform(multi.get(), &running);
            if (multiCode != CURLM_OK || running == 0)
                break;
            if (breakOffRequested()) {
                stoppedHere = true;
                break;
            }
            limit = limitPassed();
            if (limit != HttpResult::Limit::None)
                break;
            multiCode = curl_multi_poll(multi.get(), nullptr, 0, PollSliceMs, nullptr);
        }
        if (stoppedHere) {
            code = CURLE_ABORTED_BY_CALLBACK;
        } else if (limit != HttpResult::Limit::None) {
            code = CURLE_OPERATION_TIMEDOUT;
        } else if (multiCode != CURLM_OK) {
            code = CURLE_FAILED_INIT;
        } else {
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get())
                    code = message->data.result;
            }
        }

        HttpResult result;
        result.curlCode = int(code);
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
        result.rawLocation = lastLocation();
        if (!result.rawLocation.isEmpty())
            result.location = resolve(result.rawLocation);
        long requestSize = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_REQUEST_SIZE, &requestSize);
        long systemError = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_OS_ERRNO, &systemError);
        result.systemError = int(systemError);
        curl_off_t sent = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
        result.sent = int64_t(sent);
        curl_off_t retryAfter = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RETRY_AFTER, &retryAfter);
        result.retryAfter = int64_t(std::max<curl_off_t>(retryAfter, 0));
        curl_off_t connectedAt = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_PRETRANSFER_TIME_T, &connectedAt);
        result.throughProxy = proxySet;
        curl_multi_remove_handle(multi.get(), easy.get());

        result.limit = limit;
        result.answerBegun = watch.answerBegun;
        result.connected = watch.requestSent || connectedAt > 0 || sent > 0;
        performing = false;
        if (lingering != CURL_SOCKET_BAD) {
            // Asked for nothing, poll reports only an error or a hang-up: the reset.
            pollfd watched{lingering, 0, 0};
            if (::poll(&watched, 1, ResetWatchMs) > 0 && (watched.revents & (POLLERR | POLLHUP)))
                resetAtClose = true;
            ::close(lingering);
            lingering = CURL_SOCKET_BAD;
        }
        // A connection that ended under the request was asked as it closed.
        // The peer's kernel acknowledges what its program may never read: a
        // peer that reset the connection threw away what it had not read.
        result.bodyDelivered = (watch.delivered || (watch.hasBody && send.over && unackedAtClose == 0))
                               && !resetAtClose && systemError != ECONNRESET;
        answerAwaited(false);
        if (events)
            endOpenPhases();
        result.body = std::move(body);
        body = QByteArray();
        result.bodyOverCap = bodyOverCap;
        result.brokenOff = code == CURLE_ABORTED_BY_CALLBACK && breakOffSeen && !readFailed;
        result.partFailed = readFailed;
        // libcurl 7.88 says "out of memory" when one line of the answer's
        // header passes its limit: nothing else of an answer that has begun
        // can run out of memory here, every body being capped.
        result.headerTooLarge = code == CURLE_OUT_OF_MEMORY && requestSize > 0;
        if (code != CURLE_OK) {
            if (multiCode != CURLM_OK)
                result.errorText = QString::fromUtf8(curl_multi_strerror(multiCode));
            else if (limit != HttpResult::Limit::None)
                result.errorText = limitText(limit);
            else if (result.headerTooLarge)
                result.errorText = QStringLiteral("a header line of the answer is too long");
            else if (code == CURLE_SEND_FAIL_REWIND)
                // What libcurl says when a kept connection died under the
                // POST and it could not send the form again by itself.
                result.errorText = QStringLiteral("the connection was closed before an answer came");
            else if (errorBuffer[0])
                result.errorText = QString::fromUtf8(errorBuffer);
            else
                result.errorText = QString::fromUtf8(curl_easy_strerror(code));
        }
        return result;
    }
};

Failure HttpResult::failure() const
{
    Failure failure{FailureKind::None, status, errorText};
    if (!failed())
        return failure;
    failure.sent = sent;
    failure.connected = connected;
    // The whole body went out and not even a status line came back.
    failure.answerLost = bodyDelivered && status == 0 && curlCode != CURLE_OK;
    if ((status == 429 || status == 503) && curlCode == CURLE_OK)
        failure.retryAfter = std::chrono::seconds(retryAfter);
    if (brokenOff)
        failure.kind = FailureKind::BrokenOff;
    else if (notBuilt)
        failure.kind = FailureKind::RequestNotBuilt;
    else if (partFailed)
        failure.kind = FailureKind::FileUnreadable;
    else if (bodyOverCap || headerTooLarge)
        failure.kind = FailureKind::BadAnswer;
    else if (curlCode != CURLE_OK) {
        switch (CURLcode(curlCode)) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            failure.kind = FailureKind::HostNotFound;
            break;
        case CURLE_COULDNT_CONNECT:
            failure.kind = systemError == ECONNREFUSED ? FailureKind::ConnectionRefused : FailureKind::CannotConnect;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            failure.kind = FailureKind::TimedOut;
            switch (limit) {
            case Limit::None:
                // libcurl's own: the connection, or a total time set.
                failure.timeOut = connected ? TimeOut::NoAnswer : TimeOut::Connect;
                break;
            case Limit::Stall:
                failure.timeOut = answerBegun ? TimeOut::SlowAnswer : TimeOut::Stall;
                break;
            case Limit::NoAnswer:
            case Limit::AnswerWait:
                failure.timeOut = TimeOut::NoAnswer;
                break;
            case Limit::Deadline:
                failure.timeOut = answerBegun ? TimeOut::SlowAnswer : TimeOut::NoAnswer;
                break;
            }
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_SEND_FAIL_REWIND:
            failure.kind = FailureKind::ConnectionLost;
            break;
        default:
            failure.kind = FailureKind::BadAnswer;
            break;
        }
    } else if (status == 407) {
        // Only a proxy asks for its credentials; a service that says so
        // has a fault of its own.
        failure.kind = throughProxy ? FailureKind::ProxyRefused : FailureKind::ProxyDemanded;
    } else if (redirects()) {
        failure.kind = FailureKind::BadAnswer;
    } else {
        failure.kind = FailureKind::ErrorStatus;
    }
    return failure;
}

void SetRequestTrace(RequestTrace trace)
{
    requestTrace() = std::move(trace);
}

QString MaskedRequestLine(const QString &line)
{
    static const QRegularExpression secret(QStringLiteral("([?&](?:heslo|user_id)=)[^& ]*"));
    QString masked = line;
    return masked.replace(secret, QStringLiteral("\\1***"));
}

HttpClient::HttpClient(IWorkEvents *events) : d(std::make_unique<Private>())
{
    initLibcurlOnce();
    d->events = events;
    d->multi.reset(curl_multi_init());
    d->easy.reset(curl_easy_init());
    d->headers.reset(curl_slist_append(nullptr, "Expect:"));
    d->stopWhileThrottled = [p = d.get()] { return p->breakOffRequested(); };
    d->pauseWhileThrottled = [p = d.get()](SendThrottle::Clock::time_point until) {
        if (!p->events) {
            std::this_thread::sleep_until(until);
            return true;
        }
        if (p->events->PauseSending(until) && !p->breakOffRequested())
            return true;
        p->breakOffSeen = true;
        return false;
    };
    if (!d->multi || !d->easy || !d->headers)
        throw std::bad_alloc();

    // Options every request relies on: a libcurl without one of them cannot
    // be used at all.
    QString problem;
    d->set(CURLOPT_NOSIGNAL, 1L, problem);
    d->set(CURLOPT_ERRORBUFFER, d->errorBuffer, problem);
    d->set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1), problem);
    d->set(CURLOPT_PROTOCOLS_STR, "http,https", problem);
    d->set(CURLOPT_FOLLOWLOCATION, 0L, problem);
    d->set(CURLOPT_COOKIEFILE, "", problem); // in-memory cookies for the handle's life
    d->set(CURLOPT_PROXY, "", problem);      // no proxy, whatever http_proxy says
    d->set(CURLOPT_HTTPHEADER, d->headers.get(), problem);
    d->set(CURLOPT_UPLOAD_BUFFERSIZE, UploadBufferSize, problem);
    // Requests go to one host (or one proxy) at a time: one connection kept
    // is enough, and no older one stays open beside it. The cache is the
    // multi handle's.
    if (curl_multi_setopt(d->multi.get(), CURLMOPT_MAXCONNECTS, 1L) != CURLM_OK)
        problem = QStringLiteral("CURLMOPT_MAXCONNECTS");
    d->set(CURLOPT_WRITEFUNCTION, &Private::onBody, problem);
    d->set(CURLOPT_WRITEDATA, d.get(), problem);
    d->set(CURLOPT_NOPROGRESS, 0L, problem);
    d->set(CURLOPT_XFERINFOFUNCTION, &Private::onProgress, problem);
    d->set(CURLOPT_XFERINFODATA, d.get(), problem);
    d->set(CURLOPT_HEADERFUNCTION, &Private::onHeader, problem);
    d->set(CURLOPT_HEADERDATA, d.get(), problem);
    d->set(CURLOPT_OPENSOCKETFUNCTION, &Private::onOpenSocket, problem);
    d->set(CURLOPT_OPENSOCKETDATA, d.get(), problem);
    d->set(CURLOPT_CLOSESOCKETFUNCTION, &Private::onCloseSocket, problem);
    d->set(CURLOPT_CLOSESOCKETDATA, d.get(), problem);
    if (requestTrace()) {
        d->set(CURLOPT_DEBUGFUNCTION, &Private::onDebug, problem);
        d->set(CURLOPT_VERBOSE, 1L, problem);
    }
    if (!problem.isEmpty() || !setTimeouts({}, {}))
        throw std::runtime_error("libcurl refuses the HTTP client's settings: "
                                 + (problem.isEmpty() ? d->timeoutProblem : problem).toStdString());
}

HttpClient::~HttpClient() = default;

// libcurl's share object with a lock for each kind of data it shares.
struct HttpShare::Private
{
    CURLSH *handle = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];

    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<Private *>(self)->locks[data].lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *self)
    {
        static_cast<Private *>(self)->locks[data].unlock();
    }
};

void HttpClient::share(std::shared_ptr<HttpShare> with)
{
    if (!with)
        return;
    QString problem;
    d->set(CURLOPT_SHARE, with->d->handle, problem);
    if (!problem.isEmpty())
        throw std::runtime_error("libcurl refuses the shared cookies: " + problem.toStdString());
    d->throttle.setCap([share = with.get()] { return share->capOfOne(); });
    d->shared = std::move(with);
}

HttpShare::HttpShare() : d(std::make_unique<Private>())
{
    initLibcurlOnce();
    d->handle = curl_share_init();
    if (!d->handle)
        throw std::bad_alloc();
    if (curl_share_setopt(d->handle, CURLSHOPT_LOCKFUNC, &Private::lock) != CURLSHE_OK
        || curl_share_setopt(d->handle, CURLSHOPT_UNLOCKFUNC, &Private::unlock) != CURLSHE_OK
        || curl_share_setopt(d->handle, CURLSHOPT_USERDATA, d.get()) != CURLSHE_OK
        || curl_share_setopt(d->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
        curl_share_cleanup(d->handle);
        throw std::runtime_error("libcurl cannot share cookies");
    }
}

HttpShare::~HttpShare()
{
    curl_share_cleanup(d->handle);
}

int32_t HttpShare::capOfOne() const noexcept
{
    const int32_t cap = MaxBaud.load(std::memory_order_relaxed);
    const int going = bodies.load(std::memory_order_relaxed);
    if (cap <= 0 || going <= 1)
        return cap;
    return std::max<int32_t>(1, cap / going);
}

bool HttpClient::setProxy(const QString &host, int port, const QString &userName, const QString &password)
{
    QString &problem = d->proxyProblem;
    problem.clear();
    d->proxySet = !host.isEmpty();
    if (host.isEmpty()) {
        d->set(CURLOPT_PROXY, "", problem);
        d->set(CURLOPT_PROXYUSERNAME, nullptr, problem);
        d->set(CURLOPT_PROXYPASSWORD, nullptr, problem);
    } else {
        d->set(CURLOPT_PROXY, host.toUtf8().constData(), problem);
        d->set(CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP), problem);
        d->set(CURLOPT_PROXYPORT, long(port > 0 ? port : 0), problem);
        d->set(CURLOPT_NOPROXY, "", problem); // every host through the proxy, whatever no_proxy says
        d->set(CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC), problem);
        if (userName.isEmpty()) {
            d->set(CURLOPT_PROXYUSERNAME, nullptr, problem);
            d->set(CURLOPT_PROXYPASSWORD, nullptr, problem);
        } else {
            d->set(CURLOPT_PROXYUSERNAME, userName.toUtf8().constData(), problem);
            d->set(CURLOPT_PROXYPASSWORD, password.toUtf8().constData(), problem);
        }
    }
    if (!problem.isEmpty())
        d->lastProblem = problem;
    return problem.isEmpty();
}

bool HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total)
{
    QString &problem = d->timeoutProblem;
    problem.clear();
    d->set(CURLOPT_CONNECTTIMEOUT_MS, connect.count() > 0 ? long(connect.count()) : NoTimeoutMs, problem);
    d->set(CURLOPT_TIMEOUT_MS, total.count() > 0 ? long(total.count()) : 0L, problem);
    if (!problem.isEmpty())
        d->lastProblem = problem;
    return problem.isEmpty();
}

void HttpClient::setStallLimit(std::chrono::milliseconds stall) noexcept
{
    d->stallLimit = std::max(stall, std::chrono::milliseconds(0));
}

void HttpClient::setAnswerLimits(std::chrono::milliseconds answerWait, std::chrono::milliseconds deadline) noexcept
{
    d->answerWait = std::max(answerWait, std::chrono::milliseconds(0));
    d->answerDeadline = std::max(deadline, std::chrono::milliseconds(0));
}

QString HttpClient::problem() const
{
    return d->lastProblem;
}

bool HttpClient::takesUrl(const QString &url)
{
    // The next request sets its own address anyway.
    return curl_easy_setopt(d->easy.get(), CURLOPT_URL, url.toUtf8().constData()) == CURLE_OK;
}

HttpResult HttpClient::get(const QString &url, qsizetype bodyCap, bool freshConnection)
{
    d->startRequest(url, bodyCap);
    d->request(CURLOPT_HTTPGET, 1L);
    if (freshConnection)
        d->request(CURLOPT_FRESH_CONNECT, 1L);
    return d->perform();
}

HttpResult HttpClient::postFile(const QString &url, const QString &fieldName, FileSource &file,
                                const QString &partFileName, const QString &contentType, qsizetype bodyCap)
{
    d->startRequest(url, bodyCap);
    d->watch.hasBody = true;
    // The whole file goes out, from its first byte.
    d->file = &file;
    d->fileSize = file.size();
    d->fileOffset = 0;

    std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(d->easy.get()));
    curl_mimepart *part = form ? curl_mime_addpart(form.get()) : nullptr;
    if (!part)
        throw std::bad_alloc();
    d->form(curl_mime_name(part, fieldName.toUtf8().constData()), "curl_mime_name");
    d->form(curl_mime_filename(part, partFileName.toUtf8().constData()), "curl_mime_filename");
    d->form(curl_mime_type(part, contentType.toUtf8().constData()), "curl_mime_type");
    // No seek function: with one, libcurl sends the whole form again by
    // itself when a connection it reused dies under the POST, and a second
    // POST of the same upload is a second upload.
    d->form(curl_mime_data_cb(part, curl_off_t(d->fileSize), &Private::onReadFile, nullptr, nullptr, d.get()),
            "curl_mime_data_cb");
    d->request(CURLOPT_MIMEPOST, form.get());

    if (d->shared && d->fileSize > 0) {
        ++d->shared->bodies;
        d->holdsCapPart = true;
    }
    HttpResult result = d->perform();
    d->releaseCapPart();

    // The handle must not keep pointing at the form or the file; if it
    // cannot be cleared, it builds no more requests.
    d->set(CURLOPT_MIMEPOST, nullptr, d->resetProblem);
    d->file = nullptr;
    return result;
}
