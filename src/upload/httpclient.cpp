// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/httpclient.h"

#include "upload/filesource.h"
#include "upload/sendthrottle.h"
#include "upload/workevents.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace {

// How long the request loop waits for the connection before it looks at the
// break-off request again, so a stop is seen promptly even while nothing moves.
constexpr int PollSliceMs = 20;

// A large upload buffer means fewer, larger writes to the connection; past
// about 1 MiB the copies no longer stay in the processor caches.
constexpr long UploadBufferSize = 1024 * 1024;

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

    IWorkEvents *events = nullptr;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Settings libcurl refused; while one is set no request is built.
    bool proxySet = false;
    QString proxyProblem;
    QString timeoutProblem;
    QString stallProblem;
    QString resetProblem; // the handle could not be cleared after a POST
    QString lastProblem;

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
    std::function<bool()> stopWhileThrottled;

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

    static int onProgress(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
    {
        auto *d = static_cast<Private *>(self);
        if (!d->events)
            return 0;
        if (d->breakOffRequested())
            return 1;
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
        const size_t admitted = d->throttle.admit(wanted, d->stopWhileThrottled);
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
        return size_t(got);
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
        buildProblem = !resetProblem.isEmpty()   ? resetProblem
                       : !proxyProblem.isEmpty() ? proxyProblem
                       : !timeoutProblem.isEmpty() ? timeoutProblem
                                                   : stallProblem;
        request(CURLOPT_URL, url.toUtf8().constData());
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
        CURLMcode multiCode = curl_multi_add_handle(multi.get(), easy.get());
        bool stoppedHere = false;
        int running = 1;
        while (multiCode == CURLM_OK) {
            multiCode = curl_multi_perform(multi.get(), &running);
            if (multiCode != CURLM_OK || running == 0)
                break;
            if (breakOffRequested()) {
                stoppedHere = true;
                break;
            }
            multiCode = curl_multi_poll(multi.get(), nullptr, 0, PollSliceMs, nullptr);
        }
        if (stoppedHere) {
            code = CURLE_ABORTED_BY_CALLBACK;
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
        result.throughProxy = proxySet;
        curl_multi_remove_handle(multi.get(), easy.get());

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
    if (requestTrace()) {
        d->set(CURLOPT_DEBUGFUNCTION, &Private::onDebug, problem);
        d->set(CURLOPT_VERBOSE, 1L, problem);
    }
    if (!problem.isEmpty() || !setTimeouts({}, {}))
        throw std::runtime_error("libcurl refuses the HTTP client's settings: "
                                 + (problem.isEmpty() ? d->timeoutProblem : problem).toStdString());
}

HttpClient::~HttpClient() = default;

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

bool HttpClient::setStallLimit(std::chrono::seconds stall)
{
    QString &problem = d->stallProblem;
    problem.clear();
    // Less than a byte a second over the whole time is nothing moving.
    d->set(CURLOPT_LOW_SPEED_LIMIT, stall.count() > 0 ? 1L : 0L, problem);
    d->set(CURLOPT_LOW_SPEED_TIME, long(std::max<std::chrono::seconds::rep>(stall.count(), 0)), problem);
    if (!problem.isEmpty())
        d->lastProblem = problem;
    return problem.isEmpty();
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

HttpResult HttpClient::get(const QString &url, qsizetype bodyCap)
{
    d->startRequest(url, bodyCap);
    d->request(CURLOPT_HTTPGET, 1L);
    return d->perform();
}

HttpResult HttpClient::postFile(const QString &url, const QString &fieldName, FileSource &file,
                                const QString &partFileName, const QString &contentType, qsizetype bodyCap)
{
    d->startRequest(url, bodyCap);
    // The whole file goes out, from its first byte.
    d->file = &file;
    d->fileSize = file.size();
    d->fileOffset = 0;
    d->throttle.restart();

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

    HttpResult result = d->perform();

    // The handle must not keep pointing at the form or the file; if it
    // cannot be cleared, it builds no more requests.
    d->set(CURLOPT_MIMEPOST, nullptr, d->resetProblem);
    d->file = nullptr;
    return result;
}
