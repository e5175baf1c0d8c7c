// SPDX-License-Identifier: GPL-3.0-or-later

#include "standinservice.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// One thread per connection, so slow and hanging answers never starve the
// others the way a fixed pool would.
class ThreadPerConnection : public httplib::TaskQueue
{
public:
    // The thread is detached and shutdown waits for nothing, so a connection may still be running
    // after the server stops listening. The handlers use the service object, which therefore has
    // to outlive them.
    void enqueue(std::function<void()> fn) override { std::thread(std::move(fn)).detach(); }
    void shutdown() override {}
};

std::string randomHex(size_t length)
{
    // One engine per thread lets simultaneous uploads and logins draw without a lock.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(length, '0');
    for (char &c : text)
        c = digits[engine() & 15];
    return text;
}

// Accepts exactly 33 characters, each 0-9 or a-v. Uppercase letters are refused, and an empty or
// absent value already fails on its length.
bool validTemporaryId(const std::string &id)
{
    if (id.size() != 33)
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'v')))
            return false;
    return true;
}

// With keepNonAscii false only letters, digits and -._~ stay, so "a b" becomes "a%20b". With true,
// the other printable ASCII characters except % stay as well, along with all bytes from 0x80 up.
// Control characters are encoded either way. The loop variable is unsigned so that c >> 4 stays
// within 0 to 15 for high bytes.
std::string percentEncoded(const std::string &text, bool keepNonAscii)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '.' || c == '_' || c == '~' || (keepNonAscii && c > 0x20 && c != '%' && c != 0x7f);
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    // Other socket families get -1, which equals no real port, so dropConnection passes over them.
    return -1;
}

// cpp-httplib does not hand its socket to a handler: find the connection by
// its two ports and reset it, so the client sees the connection go away
// in the middle of its request.
void dropConnection(const httplib::Request &req)
{
    // Without /proc nothing is reset, but the upload still ends because its receiver returns false
    // after this call.
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return;
    while (dirent *entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        struct stat info{};
        // The entries "." and ".." turn into 0 in atoi, so the test that spares the standard
        // streams skips them too.
        if (fd <= 2 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        // The listening socket has the same local port but no peer; getpeername fails on it, which
        // keeps it from being shut down.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0
            || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            continue;
        // Every connection shares the local port, so it takes the remote port to tell them apart.
        if (portOf(local) == req.local_port && portOf(peer) == req.remote_port) {
            const linger abort{1, 0}; // closing sends a reset
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            // The descriptor still belongs to the server, which closes it itself. Closing it here
            // could let another thread's new connection get the same number and then be closed by
            // mistake.
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(fds);
}

// Serves size bytes made by fill(offset, length) without holding them all.
void streamBody(httplib::Response &res, uint64_t size, const char *type,
                std::function<std::string(uint64_t offset, uint64_t length)> fill)
{
    // The provider runs after the handler has returned, so fill must own what it uses and not
    // refer to the handler's locals. It is called again with the new offset until size bytes are
    // out: 150000 bytes go as 65536, 65536 and 18928. A block shorter than asked is fine, since
    // the offset moves by what was written.
    res.set_content_provider(size_t(size), type,
                             [fill = std::move(fill)](size_t offset, size_t length, httplib::DataSink &sink) {
                                 const std::string block = fill(offset, std::min<size_t>(length, 64 * 1024));
                                 return sink.write(block.data(), block.size());
                             });
}

std::string readWholeFile(const std::string &path, bool &ok)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Reading goes through the buffer, so this tells whether the file could be opened. An empty
    // file counts as ok and gives an empty string.
    ok = bool(in);
    return text.str();
}

// What one upload brought, written beside the stored file for tests to read.
struct UploadRecord
{
    // Names the .data and .meta files and is the key into results, so the three always belong
    // together.
    std::string id;
    std::string field;
    std::string fileName;
    std::string contentType;
    uint64_t size = 0;
    // Set by the first upfile_0 part; later parts of that name are then skipped.
    bool gotFile = false;
    // A failed write does not stop the receiving: the client can send its whole request and learns
    // of the failure from the result page.
    bool writeFailed = false;
};

} // namespace

StandInService::StandInService(StandInOptions options) : o(std::move(options))
{
    // The server calls this when it starts to listen and deletes the queue itself.
    server.new_task_queue = [] { return new ThreadPerConnection; };
    server.set_read_timeout(60);
    server.set_write_timeout(60);
    if (!o.discard) {
        std::error_code ignored;
        fs::create_directories(o.storage, ignored);
    }
    routes();
}

int StandInService::bind()
{
    // The real port is kept, also when a free one was picked, because hostOf needs it for links.
    if (o.port == 0)
        port = server.bind_to_any_port("127.0.0.1");
    else
        port = server.bind_to_port("127.0.0.1", o.port) ? o.port : -1;
    return port;
}

bool StandInService::run()
{
    // Needs a successful bind() first. The split lets the caller learn the port before this call
    // blocks.
    return server.listen_after_bind();
}

bool StandInService::knownUser(const std::string &userId) const
{
    for (const StandInAccount &account : o.accounts)
        if (account.userId == userId)
            return true;
    return false;
}

std::string StandInService::hostOf(const httplib::Request &req) const
{
    // Links repeat the host the client used, so they lead back the same way. Only a request
    // without the header gets the bound address.
    const std::string host = req.get_header_value("Host");
    return host.empty() ? "127.0.0.1:" + std::to_string(port) : host;
}

void StandInService::routes()
{
    if (o.verbose) {
        server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::cerr << "standin: " << req.method << ' ' << req.path << " -> " << res.status << '\n';
        });
    }
    // Runs before a route is chosen, so the log, the hang and the delay also apply to paths that
    // end in a 404.
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        logRequest(req);
        if (o.hang) {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }
        if (o.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(o.delayMs));
        // Unhandled passes the request on to the routes; Handled would end it here.
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/login.php", [this](const httplib::Request &req, httplib::Response &res) { login(req, res); });
    // The reader form leaves the body unread until upload asks for it, so a large file is never
    // held in memory and the connection can be dropped partway through.
    server.Post("/ul/upload.cgi", [this](const httplib::Request &req, httplib::Response &res,
                                         const httplib::ContentReader &reader) { upload(req, res, reader); });
    server.Get(R"(/vysledek/([0-9a-z-]+))",
               [this](const httplib::Request &req, httplib::Response &res) { resultPage(req, res); });
    // The id group admits no slash or dot, so the path download builds from it names an entry
    // directly in the storage directory. The file name after it is ignored.
    server.Get(R"(/soubory/([0-9a-z-]+)/.*)",
               [this](const httplib::Request &req, httplib::Response &res) { download(req, res); });
    server.Get("/registrace/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<!DOCTYPE html>\n<html lang=\"cs\"><head><meta charset=\"utf-8\"><title>Registrace</title>"
                        "</head><body><h1>Registrace</h1><p>Stand-in service: accounts are given on its command "
                        "line.</p></body></html>\n",
                        "text/html; charset=utf-8");
    });

    server.Get("/size.txt",
               [this](const httplib::Request &, httplib::Response &res) { distributionFile(res, o.sizeText, "text/plain"); });
    server.Get("/" PARCELO_UPDATE_INFO_FILE, [this](const httplib::Request &, httplib::Response &res) {
        std::string body = std::string(PARCELO_VERSION) + "\r\n";
        if (!o.updateFile.empty()) {
            // Read anew for each request, so a test can change the file while the service runs.
            bool ok = false;
            body = readWholeFile(o.updateFile, ok);
            if (!ok) {
                res.status = 404;
                return;
            }
        }
        distributionFile(res, body, "text/plain; charset=utf-8");
    });
    server.Get("/" PARCELO_SETUP_FILE, [this](const httplib::Request &, httplib::Response &res) {
        distributionFile(res, "stand-in package of Parcelo Uploader " PARCELO_VERSION "\n", "application/gzip");
    });
}

void StandInService::logRequest(const httplib::Request &req)
{
    if (o.requestLog.empty())
        return;
    // Before any fault or delay, so a test can tell that a request is under way.
    std::lock_guard<std::mutex> hold(requestLogMutex);
    // Opened and closed for each line, so the line is in the file before the request goes on. The
    // stream is destroyed before the lock is released, which keeps the final write under the lock.
    std::ofstream out(o.requestLog, std::ios::binary | std::ios::app);
    out << req.method << ' ' << req.path << '\n';
}

void StandInService::distributionFile(httplib::Response &res, const std::string &body, const char *type)
{
    if (o.noDistribution) {
        res.status = 404;
        return;
    }
    res.set_content(body, type);
}

void StandInService::login(const httplib::Request &req, httplib::Response &res)
{
    // Status and Location go with whichever body follows. For the body, loginAnswerSize wins over
    // loginAnswer, which wins over refuseLogin, which wins over the accounts.
    res.status = o.loginStatus;
    if (!o.loginLocation.empty())
        res.set_header("Location", o.loginLocation);

    if (o.loginAnswerSize > 0) {
        streamBody(res, o.loginAnswerSize, "text/plain",
                   [](uint64_t, uint64_t length) { return std::string(size_t(length), 'x'); });
        return;
    }
    std::string answer = "ERROR";
    if (o.loginAnswer) {
        answer = *o.loginAnswer;
    } else if (!o.refuseLogin) {
        const std::string name = req.get_param_value("uzivatel");
        const std::string password = req.get_param_value("heslo");
        for (const StandInAccount &account : o.accounts) {
            if (account.name == name && account.password == password) {
                answer = account.userId;
                // Only a matching account gets a cookie. Its value is not stored here; upload
                // writes the Cookie header it receives to the .meta file, where a test can compare
                // the two.
                res.set_header("Set-Cookie", "PARCELOSESSION=" + randomHex(24) + "; Path=/; HttpOnly");
                break;
            }
        }
    }
    res.set_content(answer, "text/plain; charset=utf-8");
}

// Takes in the body part by part, stores the first upfile_0 part, then checks the request and
// files a result text under the new id. A bad id, an unknown user or a missing file does not
// change the HTTP status: the client finds the error on the result page.
void StandInService::upload(const httplib::Request &req, httplib::Response &res,
                            const httplib::ContentReader &reader)
{
    // Whether this upload meets the faults that are switched on.
    const bool faulty = o.faultyUploads < 0 || ++uploadsSeen <= o.faultyUploads;
    // With faultyUploads at 2, the first two uploads get postStatus and the third gets 302. A
    // negative value makes every upload faulty and leaves the counter alone.
    const int status = faulty ? o.postStatus : 302;
    UploadRecord record;
    // The counter starts at 1 in every run; the random part keeps a new run from overwriting files
    // an earlier one left in the same storage.
    record.id = std::to_string(nextUpload++) + "-" + randomHex(8);
    const std::string dataPath = o.storage + "/" + record.id + ".data";
    std::ofstream out;
    bool inFilePart = false;

    const auto receiveFileBytes = [&](const char *data, size_t length) {
        if (!inFilePart)
            return true;
        // Checked before the block is counted or written: with dropAfter at 1000 and blocks of 400
        // bytes, the third would make 1200, so the connection drops with 800 stored. A file of
        // exactly dropAfter bytes passes.
        if (faulty && o.dropAfter >= 0 && record.size + length > uint64_t(o.dropAfter)) {
            dropConnection(req);
            return false;
        }
        record.size += length;
        if (out.is_open() && !out.write(data, std::streamsize(length)))
            record.writeFailed = true;
        return true;
    };

    bool complete = false;
    if (req.is_multipart_form_data()) {
        complete = reader(
            [&](const httplib::MultipartFormData &part) {
                // Called before the bytes of each part, so it decides whether receiveFileBytes
                // keeps or skips them.
                inFilePart = part.name == "upfile_0" && !record.gotFile;
                if (inFilePart) {
                    record.gotFile = true;
                    record.field = part.name;
                    record.fileName = part.filename;
                    record.contentType = part.content_type;
                    if (!o.discard)
                        out.open(dataPath, std::ios::binary | std::ios::trunc);
                }
                return true;
            },
            receiveFileBytes);
    } else {
        // Any other body is read to its end and thrown away; the upload then counts as one without
        // a file.
        complete = reader([](const char *, size_t) { return true; });
    }
    // Closed before the answer, so the buffered bytes are written out by the time a client asks
    // for the download.
    if (out.is_open())
        out.close();
    if (!complete || status >= 400) {
        // Dropped here, broken off by the client, or answered with an error:
        // nothing is kept.
        std::error_code ignored;
        fs::remove(dataPath, ignored);
        // A broken request has nobody left to answer. The empty id leaves out the Location, as
        // there is no result to show.
        if (complete)
            answerUpload(res, status, faulty, {});
        return;
    }

    std::string result;
    // The first failed check decides the text. Both ids come from the query string, since form
    // fields other than the file are skipped.
    if (!validTemporaryId(req.get_param_value("tmp_sid")))
        result = "ERROR bad tmp_sid";
    else if (!knownUser(req.get_param_value("user_id")))
        result = "ERROR unknown user";
    else if (!record.gotFile)
        result = "ERROR no file";
    else if (record.writeFailed)
        result = "ERROR storage";
    else
        result = "OK\r\nhttp://" + hostOf(req) + "/soubory/" + record.id + "/" + percentEncoded(record.fileName, false)
                 + "\r\n";

    // Written for refused uploads too. Encoding the values keeps each on one line: a newline in a
    // file name becomes %0A.
    if (!o.discard) {
        std::ofstream meta(o.storage + "/" + record.id + ".meta", std::ios::binary | std::ios::trunc);
        const auto line = [&meta](const char *key, const std::string &value) {
            meta << key << '=' << percentEncoded(value, true) << '\n';
        };
        line("field", record.field);
        line("filename", record.fileName);
        line("content_type", record.contentType);
        line("size", std::to_string(record.size));
        line("tmp_sid", req.get_param_value("tmp_sid"));
        line("user_id", req.get_param_value("user_id"));
        line("cookie", req.get_header_value("Cookie"));
        line("expect", req.get_header_value("Expect"));
        line("via", req.get_header_value("Via"));
        line("request_content_type", req.get_header_value("Content-Type"));
        line("result", result);
    }
    {
        // Stored before the answer goes out, so a client that follows the Location at once finds
        // its page.
        std::lock_guard<std::mutex> hold(resultsMutex);
        results[record.id] = result;
    }

    answerUpload(res, status, faulty, record.id);
}

void StandInService::answerUpload(httplib::Response &res, int status, bool faulty, const std::string &id)
{
    res.status = status;
    if (faulty && o.retryAfter >= 0)
        res.set_header("Retry-After", std::to_string(o.retryAfter));
    if (!id.empty() && !(faulty && o.postNoLocation)) {
        std::string location = "/vysledek/" + id;
        // The 5 is the length of "?pad=". For a 20-character location and locationSize 100, 75 x's
        // bring the total to exactly 100; at 25 or less nothing is added, which also keeps the
        // subtraction from wrapping. The route ignores the query, so the page is still found.
        if (o.locationSize > location.size() + 5)
            location += "?pad=" + std::string(size_t(o.locationSize - location.size() - 5), 'x');
        res.set_header("Location", location);
    }
}

void StandInService::resultPage(const httplib::Request &req, httplib::Response &res)
{
    if (o.noResultPage) {
        res.status = 404;
        return;
    }
    std::string text;
    {
        // The text is copied out, so a slow answer does not hold the lock and block other uploads.
        std::lock_guard<std::mutex> hold(resultsMutex);
        const auto found = results.find(req.matches[1]);
        if (found == results.end()) {
            res.status = 404;
            return;
        }
        text = found->second;
    }
    if (o.resultJunk > 0) {
        // The fixed seed gives the same bytes for every request and every run.
        std::mt19937 engine(7);
        text.assign(size_t(o.resultJunk), '\0');
        for (char &c : text)
            c = char(engine() & 0xff);
    } else if (o.resultSize > 0) {
        // The body is "OK\r\n" followed by resultSize x's, so a resultSize of 10 sends 14 bytes.
        // This branch returns before slowResultMs is looked at.
        streamBody(res, 4 + o.resultSize, "text/plain", [](uint64_t offset, uint64_t length) {
            std::string block(size_t(length), 'x');
            // Places the part of the prefix that falls in this block: at offset 2, the block
            // starts with \r\n and goes on with x's.
            for (uint64_t i = offset; i < 4 && i < offset + length; ++i)
                block[size_t(i - offset)] = "OK\r\n"[i];
            return block;
        });
        return;
    } else if (o.resultText) {
        text = *o.resultText;
    }

    if (o.slowResultMs > 0 && text.size() > 1) {
        const int pause = o.slowResultMs;
        // The first byte goes out at once and the rest after the pause: "ERROR no file" is sent as
        // 1 and then 12 bytes. A text too long for one block pauses before each further one.
        streamBody(res, text.size(), "text/plain; charset=utf-8", [text, pause](uint64_t offset, uint64_t length) {
            if (offset == 0)
                return text.substr(0, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            return text.substr(size_t(offset), size_t(length));
        });
        return;
    }
    res.set_content(text, "text/plain; charset=utf-8");
}

void StandInService::download(const httplib::Request &req, httplib::Response &res)
{
    const std::string path = o.storage + "/" + std::string(req.matches[1]) + ".data";
    std::error_code error;
    const uint64_t size = fs::file_size(path, error);
    // A missing file shows up as an error here, and size is not used then.
    if (o.discard || error) {
        res.status = 404;
        return;
    }
    // Shared because std::function needs a copyable callable and a stream cannot be copied. The
    // file stays open until the response lets go of the callback.
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    streamBody(res, size, "application/octet-stream", [in](uint64_t offset, uint64_t length) {
        std::string block(size_t(length), '\0');
        in->seekg(std::streamoff(offset));
        in->read(block.data(), std::streamsize(length));
        // Cut to what was really read, so a file that has become shorter does not send the zeros
        // the block was filled with.
        block.resize(size_t(std::max<std::streamsize>(in->gcount(), 0)));
        return block;
    });
}
