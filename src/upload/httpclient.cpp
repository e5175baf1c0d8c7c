#include "upload/httpclient.h"

#include "upload/sendthrottle.h"
#include "upload/workevents.h"

#include <QFile>

#include <curl/curl.h>

#include <climits>
#include <functional>
#include <mutex>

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

} // namespace

struct HttpClient::Private
{
    using Direction = IWorkEvents::Direction;

    IWorkEvents *events = nullptr;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // State of the request under way.
    QByteArray body;
    qsizetype bodyCap = DefaultBodyCap;
    bool bodyOverCap = false;
    bool breakOffSeen = false;
    bool readFailed = false;
    Phase send;
    Phase receive;

    // The file part of a POST.
    QFile *file = nullptr;
    qint64 fileSize = 0;
    qint64 fileOffset = 0;
    SendThrottle throttle;
    std::function<bool()> stopWhileThrottled;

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
        const qint64 got = d->file->read(buffer, qint64(admitted));
        if (got <= 0) {
            // Unreadable, or shorter than when the request began.
            d->readFailed = true;
            return CURL_READFUNC_ABORT;
        }
        d->fileOffset += got;
        return size_t(got);
    }

    static int onSeekFile(void *self, curl_off_t offset, int origin)
    {
        auto *d = static_cast<Private *>(self);
        if (origin != SEEK_SET || offset < 0 || offset > d->fileSize || !d->file->seek(offset))
            return CURL_SEEKFUNC_FAIL;
        d->fileOffset = offset;
        return CURL_SEEKFUNC_OK;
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
        curl_easy_setopt(easy.get(), CURLOPT_URL, url.toUtf8().constData());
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

    HttpResult perform()
    {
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
        curl_multi_remove_handle(multi.get(), easy.get());

        if (events)
            endOpenPhases();
        result.body = std::move(body);
        body = QByteArray();
        result.bodyOverCap = bodyOverCap;
        result.brokenOff = code == CURLE_ABORTED_BY_CALLBACK && breakOffSeen && !readFailed;
        if (code != CURLE_OK) {
            if (multiCode != CURLM_OK)
                result.errorText = QString::fromUtf8(curl_multi_strerror(multiCode));
            else if (errorBuffer[0])
                result.errorText = QString::fromUtf8(errorBuffer);
            else
                result.errorText = QString::fromUtf8(curl_easy_strerror(code));
        }
        return result;
    }
};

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

    CURL *h = d->easy.get();
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""); // in-memory cookies for the handle's life
    curl_easy_setopt(h, CURLOPT_PROXY, "");      // no proxy, whatever http_proxy says
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, d->headers.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, UploadBufferSize);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Private::onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Private::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, d.get());
    setTimeouts({}, {});
}

HttpClient::~HttpClient() = default;

void HttpClient::setProxy(const QString &host, int port, const QString &userName, const QString &password)
{
    CURL *h = d->easy.get();
    if (host.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, nullptr);
        return;
    }
    curl_easy_setopt(h, CURLOPT_PROXY, host.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    curl_easy_setopt(h, CURLOPT_PROXYPORT, long(port > 0 ? port : 0));
    curl_easy_setopt(h, CURLOPT_NOPROXY, ""); // every host through the proxy, whatever no_proxy says
    curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    if (userName.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, nullptr);
    } else {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, userName.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, password.toUtf8().constData());
    }
}

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total)
{
    CURL *h = d->easy.get();
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect.count() > 0 ? long(connect.count()) : NoTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, total.count() > 0 ? long(total.count()) : 0L);
}

HttpResult HttpClient::get(const QString &url, qsizetype bodyCap)
{
    d->startRequest(url, bodyCap);
    curl_easy_setopt(d->easy.get(), CURLOPT_HTTPGET, 1L);
    return d->perform();
}

HttpResult HttpClient::postFile(const QString &url, const QString &fieldName, QFile &file,
                                const QString &partFileName, const QString &contentType, qsizetype bodyCap)
{
    d->startRequest(url, bodyCap);
    // The whole file goes out, from its first byte.
    d->file = &file;
    d->fileSize = file.size();
    d->fileOffset = 0;
    file.seek(0);
    d->throttle.restart();

    std::unique_ptr<curl_mime, MimeDeleter> form(curl_mime_init(d->easy.get()));
    curl_mimepart *part = form ? curl_mime_addpart(form.get()) : nullptr;
    if (!part)
        throw std::bad_alloc();
    curl_mime_name(part, fieldName.toUtf8().constData());
    curl_mime_filename(part, partFileName.toUtf8().constData());
    curl_mime_type(part, contentType.toUtf8().constData());
    curl_mime_data_cb(part, curl_off_t(d->fileSize), &Private::onReadFile, &Private::onSeekFile,
                      nullptr, d.get());
    curl_easy_setopt(d->easy.get(), CURLOPT_MIMEPOST, form.get());

    HttpResult result = d->perform();

    // The handle must not keep pointing at the form or the file.
    curl_easy_setopt(d->easy.get(), CURLOPT_MIMEPOST, nullptr);
    d->file = nullptr;
    return result;
}
