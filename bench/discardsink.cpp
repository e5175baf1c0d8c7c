// SPDX-License-Identifier: GPL-3.0-or-later

#include "discardsink.h"

#include "benchsupport.h"
#include "socketio.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#ifndef PARCELO_BIN_DIR
#error "PARCELO_BIN_DIR must name the folder of the built programs"
#endif

namespace bench {

// Runs the sink server as a child process and talks to it over loopback. DiscardSink learns the
// port from the child's first output line, and the other classes connect to that port.
// RawSinkClient writes its HTTP requests by hand on one socket and carries surplus received bytes
// over to the next answer. BodyRateSampler polls the counters on its own thread through such a
// client. Its samples and processor time have no lock, so stop() must return before spread() or
// ownCpuSeconds() is called.
DiscardSink::~DiscardSink()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool DiscardSink::start(int answerDelayMs)
{
    if (startProcess(answerDelayMs))
        return true;
    std::fprintf(stderr, "parcelo-bench-sink: %s\n", qPrintable(Error));
    return false;
}

bool DiscardSink::startProcess(int answerDelayMs)
{
    process.setProgram(QStringLiteral(PARCELO_BIN_DIR "/parcelo-bench-sink"));
    process.setArguments({QStringLiteral("--account"), QStringLiteral("demo:demo"), QStringLiteral("--delay"),
                          QString::number(answerDelayMs)});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Has to precede start(), since the modifier it installs runs in the new child.
    endWithBenchmark(process);
    process.start();
    if (!process.waitForStarted(10000)) {
        Error = QStringLiteral("cannot start: ") + process.errorString();
        return false;
    }
    QByteArray line;
    // The line may arrive in pieces, so output is gathered until a newline appears. The ten
    // seconds apply to each wait, not to the whole loop.
    while (!line.contains('\n')) {
        if (!process.waitForReadyRead(10000)) {
            Error = QStringLiteral("no port announced");
            return false;
        }
        line += process.readAllStandardOutput();
    }
    bool ok = false;
    // "40123\n" gives 40123; text that is no number, zero and negative values are refused.
    Port = line.trimmed().toInt(&ok);
    if (!ok || Port <= 0) {
        Error = QStringLiteral("bad port line: ") + QString::fromUtf8(line);
        return false;
    }
    return true;
}

QString DiscardSink::uploadUrl() const
{
    return url(QStringLiteral("/ul/upload.cgi?tmp_sid=0123456789abcdefghijklmnopqrstuv0&user_id=4700"));
}

DiscardSink::Stats DiscardSink::stats() const
{
    Stats stats;
    RawSinkClient client(Port);
    int status = 0;
    std::string body;
    if (!client.get("/stats", status, body) || status != 200)
        return stats;
    // Each counter is a line of a name and a number. Other lines and unknown names are skipped,
    // and a counter that is absent stays 0.
    for (const QByteArray &line : QByteArray::fromStdString(body).split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 2)
            continue;
        const uint64_t value = words[1].toULongLong();
        if (words[0] == "connections")
            stats.connections = value;
        else if (words[0] == "logins")
            stats.logins = value;
        else if (words[0] == "uploads")
            stats.uploads = value;
        else if (words[0] == "failed_forms")
            stats.failedForms = value;
        else if (words[0] == "file_bytes")
            stats.fileBytes = value;
        else if (words[0] == "body_bytes")
            stats.bodyBytes = value;
        else if (words[0] == "result_pages")
            stats.resultPages = value;
        else if (words[0] == "most_at_once")
            stats.mostAtOnce = value;
    }
    return stats;
}

RawSinkClient::RawSinkClient(int port)
{
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        // -1 marks the client as unconnected; get(), upload() and the destructor test for it.
        socket = -1;
    }
    const int yes = 1;
    // Without this, Nagle's algorithm could hold back the short closing boundary until earlier
    // data is acknowledged, which would distort the timing.
    if (socket >= 0)
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

RawSinkClient::~RawSinkClient()
{
    if (socket >= 0)
        ::close(socket);
}

bool RawSinkClient::send(const std::string &text)
{
    return sendAll(socket, text.data(), text.size());
}

bool RawSinkClient::readAnswer(int &status, std::string &location, std::string &body)
{
    char chunk[16384];
    size_t headEnd;
    // One recv() may bring part of the head, or the head and some of the body, so the search runs
    // over everything gathered. A result of 0 means the peer closed the connection.
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        pending.append(chunk, size_t(got));
    }
    // Keeps the line break after the last header, so that each header line in the loop below has
    // an end to find; the erase then drops the blank line as well.
    const std::string head = pending.substr(0, headEnd + 2);
    pending.erase(0, headEnd + 4);
    if (head.rfind("HTTP/1.1 ", 0) != 0)
        return false;
    status = std::atoi(head.c_str() + 9);
    size_t length = 0;
    location.clear();
    // at rests on the line break before the next header. For "HTTP/1.1 200 OK\r\nA: b\r\n" it goes
    // from 15 to 21, where at + 2 equals the size of 23 and the loop ends.
    for (size_t at = head.find("\r\n"); at + 2 < head.size();) {
        const size_t next = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, next - at - 2);
        at = next;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char &c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const std::string value = line.substr(line.find_first_not_of(' ', colon + 1));
        if (name == "content-length")
            length = size_t(std::strtoull(value.c_str(), nullptr, 10));
        else if (name == "location")
            location = value;
    }
    while (pending.size() < length) {
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        pending.append(chunk, size_t(got));
    }
    body = pending.substr(0, length);
    // Removes just this answer's body; bytes beyond it belong to the next answer on the
    // connection.
    pending.erase(0, length);
    return true;
}

bool RawSinkClient::get(const std::string &path, int &status, std::string &body)
{
    std::string location;
    return socket >= 0 && send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
           && readAnswer(status, location, body);
}

bool RawSinkClient::upload(const QString &path)
{
    if (socket < 0)
        return false;
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info{};
    ::fstat(file, &info);
    // The size is needed before sending, because Content-Length counts the opening, the file and
    // the closing boundary together.
    const uint64_t size = uint64_t(info.st_size);

    static const std::string boundary = "------------------------benchsink0123456789";
    const std::string opening = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"upfile_0\"; filename=\""
                                + QFileInfo(path).fileName().toStdString()
                                + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string closing = "\r\n--" + boundary + "--\r\n";
    const std::string request =
        "POST /ul/upload.cgi?tmp_sid=0123456789abcdefghijklmnopqrstuv0&user_id=4700 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary="
        + boundary + "\r\nContent-Length: " + std::to_string(opening.size() + size + closing.size()) + "\r\n\r\n";

    bool ok = send(request + opening);
    // sendfile() advances offset itself, so a partial send resumes where it stopped. It returns 0
    // if the file has shrunk meanwhile; the announced length can then not be met and the upload
    // fails.
    for (off_t offset = 0; ok && uint64_t(offset) < size;) {
        const ssize_t n = ::sendfile(socket, file, &offset, size_t(size - uint64_t(offset)));
        ok = n > 0;
    }
    ::close(file);
    int status = 0;
    std::string location, body;
    if (!ok || !send(closing) || !readAnswer(status, location, body) || status != 302 || location.empty())
        return false;
    // The redirect target goes into the request line as it stands, so it has to be a path rather
    // than a full URL.
    return get(location, status, body) && status == 200 && body.rfind("OK", 0) == 0;
}

BodyRateSampler::BodyRateSampler(int port)
{
    // Started in the constructor body, when all members the thread uses are initialised.
    thread = std::thread([this, port] {
        RawSinkClient client(port);
        const auto begun = std::chrono::steady_clock::now();
        auto next = begun;
        while (!stopping.load()) {
            int status = 0;
            std::string body;
            if (!client.get("/stats", status, body) || status != 200)
                break;
            // Taken after the answer has arrived, so the time includes the round trip.
            const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
            const size_t field = body.find("body_bytes ");
            if (field != std::string::npos)
                samples.push_back({at, std::stoull(body.substr(field + 11))});
            // Counted from the schedule, not from now, so one late round does not shift those
            // after it.
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
        struct rusage own = {};
        ::getrusage(RUSAGE_THREAD, &own);
        // Written as the thread's last act; the join in stop() makes it visible to the caller.
        cpu = double(own.ru_utime.tv_sec + own.ru_stime.tv_sec) + double(own.ru_utime.tv_usec + own.ru_stime.tv_usec) / 1e6;
    });
}

BodyRateSampler::~BodyRateSampler()
{
    stop();
}

void BodyRateSampler::stop()
{
    stopping = true;
    // Not joinable after the first join, so the destructor may follow an explicit stop().
    if (thread.joinable())
        thread.join();
}

BodyRateSampler::Spread BodyRateSampler::spread(double bytesPerSecond, double span) const
{
    Spread result;
    // The sending: from the last sample before the first byte to the first
    // sample after the last one.
    size_t first = 0, last = samples.size();
    // Skips the idle start: byte counts 0, 0, 0, 5 give first = 2, the last sample before any
    // movement.
    while (first + 1 < samples.size() && samples[first + 1].bytes == samples.front().bytes)
        ++first;
    // last is one past the end here. Counts 0, 0, 5, 9, 9, 9 bring it from 6 to 4, and the
    // decrement below makes it 3, the first sample with the final count.
    while (last > first + 1 && samples[last - 2].bytes == samples.back().bytes)
        --last;
    // Without samples the decrement would wrap around.
    if (last == 0)
        return result;
    --last;
    auto track = [](double value, double &low, double &high) {
        low = low == 0 ? value : std::min(low, value);
        high = std::max(high, value);
    };
    for (size_t a = first; a < last; ++a) {
        size_t b = a;
        while (b < last && samples[b].at - samples[a].at < span)
            ++b;
        // If even the last sample is too near, it is nearer still for each later start, so the
        // search can end.
        if (samples[b].at - samples[a].at < span)
            break;
        // The rate as a share of the cap: 2100000 bytes in 2 s against 1000000 per second gives
        // 1.05.
        track(double(samples[b].bytes - samples[a].bytes) / (samples[b].at - samples[a].at) / bytesPerSecond,
              result.slidingLow, result.slidingHigh);
        ++result.windows;
    }
    // A burst starts where a sample saw bytes its predecessor had not.
    std::vector<size_t> starts;
    for (size_t i = first + 1; i <= last; ++i)
        if (samples[i].bytes > samples[i - 1].bytes)
            starts.push_back(i);
    // Matches the sampling interval of the thread. Half of it is allowed as slack, so with a span
    // of 2 s a burst seen after 1.99 s still closes the window instead of the one after it.
    const double period = 0.020;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t m = k;
        while (m < starts.size() && samples[starts[m]].at - samples[starts[k]].at < span - period / 2)
            ++m;
        if (m == starts.size())
            break;
        // The samples just before each burst bound the bytes, so burst k counts and burst m does
        // not. With 100 bytes arriving at 0, 1 and 2 s and a span of 2 s, that is 200 bytes over 2
        // s. The index cannot underflow, because starts begin at first + 1.
        const Sample &from = samples[starts[k] - 1], &to = samples[starts[m] - 1];
        track(double(to.bytes - from.bytes) / (samples[starts[m]].at - samples[starts[k]].at) / bytesPerSecond,
              result.burstLow, result.burstHigh);
    }
    return result;
}

} // namespace bench
