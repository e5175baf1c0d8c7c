#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

class IWorkEvents;
class QFile;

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

    // The request went wrong the way a caller has to treat as an error: no
    // complete answer, a status outside 200 to 299, or an answer that
    // redirects (a Location on any status).
    bool failed() const noexcept
    {
        return curlCode != 0 || status < 200 || status > 299 || !rawLocation.isEmpty();
    }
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
    // The credentials, when a user name is given, are sent as Basic.
    void setProxy(const QString &host, int port, const QString &userName, const QString &password);

    // Time-outs for the following requests; zero means none of the client's
    // own (a connection attempt then waits as long as the system lets it).
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    HttpResult get(const QString &url, qsizetype bodyCap = DefaultBodyCap);

    // POSTs a multipart form with one part: the file, read from its current
    // open state as the request goes out, never whole.
    HttpResult postFile(const QString &url, const QString &fieldName, QFile &file, const QString &partFileName,
                        const QString &contentType, qsizetype bodyCap = DefaultBodyCap);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
