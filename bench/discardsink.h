// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcess>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// The benchmarks' discard server (parcelo-bench-sink) on a free port of
// 127.0.0.1, with the account demo:demo (user id 4700), ended with the
// benchmark.
class DiscardSink
{
public:
    DiscardSink() = default;
    DiscardSink(const DiscardSink &) = delete;
    DiscardSink &operator=(const DiscardSink &) = delete;
    ~DiscardSink();

    // False, with the reason in error() and on stderr, when it does not come up.
    // answerDelayMs: each upload's answer waits that long once its form is in.
    bool start(int answerDelayMs = 0);

    int port() const noexcept { return Port; }
    QString host() const { return QStringLiteral("127.0.0.1:") + QString::number(Port); }
    QString url(const QString &path) const { return QStringLiteral("http://") + host() + path; }
    // The upload address as the program builds it, for the curl tool.
    QString uploadUrl() const;
    QString error() const { return Error; }

    // What the sink has counted so far (GET /stats); all zero when it cannot be asked.
    struct Stats
    {
        uint64_t connections = 0;
        uint64_t logins = 0;
        uint64_t uploads = 0;     // POSTs answered with the redirect
        uint64_t failedForms = 0; // of those, forms without the file part
        uint64_t fileBytes = 0;   // file bytes of the answered uploads
        uint64_t bodyBytes = 0;   // body bytes read, also of an upload under way
        uint64_t resultPages = 0;
        uint64_t mostAtOnce = 0; // the most uploads under way at any moment
    };
    Stats stats() const;

private:
    bool startProcess(int answerDelayMs);

    QProcess process;
    int Port = 0;
    QString Error;
};

// A client of the sink without any HTTP library: one kept-open connection
// of plain sockets, each file sent with sendfile(). It measures the sink's
// own ceiling, with the least work a client can do.
class RawSinkClient
{
public:
    explicit RawSinkClient(int port);
    ~RawSinkClient();
    RawSinkClient(const RawSinkClient &) = delete;
    RawSinkClient &operator=(const RawSinkClient &) = delete;

    bool connected() const noexcept { return socket >= 0; }

    // The whole exchange for one file: the POST with the file as the form's
    // one part, and the result page it redirects to, which must begin with "OK".
    bool upload(const QString &path);

    // A GET; false when no complete answer came.
    bool get(const std::string &path, int &status, std::string &body);

private:
    bool send(const std::string &text);
    bool readAnswer(int &status, std::string &location, std::string &body);

    int socket = -1;
    std::string pending;
};

// Follows the body bytes the sink has read, every 20 ms on a thread of its
// own over one kept-open connection, to tell how evenly a capped sender
// sends. Its own processor time is kept, so that a benchmark measuring its
// own process can take it off.
class BodyRateSampler
{
public:
    explicit BodyRateSampler(int port);
    ~BodyRateSampler();
    BodyRateSampler(const BodyRateSampler &) = delete;
    BodyRateSampler &operator=(const BodyRateSampler &) = delete;

    // Ends the sampling; what was seen stays.
    void stop();
    double ownCpuSeconds() const noexcept { return cpu; }

    // Over windows of the span (in seconds) within the sending, the lowest
    // and the highest rate divided by the cap: sliding from every sample,
    // and from one burst's start to the first burst at least the span
    // later (the bytes of the bursts in between). Zero when the sending was
    // shorter than the span.
    struct Spread
    {
        double slidingLow = 0, slidingHigh = 0;
        double burstLow = 0, burstHigh = 0;
        int windows = 0;
    };
    Spread spread(double bytesPerSecond, double span = 2.0) const;

private:
    struct Sample
    {
        double at;
        uint64_t bytes;
    };
    std::vector<Sample> samples;
    std::atomic<bool> stopping{false};
    double cpu = 0;
    std::thread thread;
};

} // namespace bench
