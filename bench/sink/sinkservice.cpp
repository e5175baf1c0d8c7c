// SPDX-License-Identifier: GPL-3.0-or-later

#include "sinkservice.h"

#include "socketio.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string_view>
#include <thread>

namespace {

// Plays the server side of an upload site over plain sockets: it checks logins, takes form
// uploads, hands out result pages and reports counts. ServeConnection runs one Connection per
// socket, which loops from reading a head to reading the body and sending the reply, so pipelined
// requests are answered in order. File contents are not stored; only the two ends of a body are
// kept, and the file's name and size are worked out from them. An upload is answered with a
// redirect to a numbered result page, whose text must be in place before that redirect goes out.
// Connections share one SinkService, with atomic counters and a mutex around the result pages.
constexpr size_t BufferSize = 256 * 1024;
// Must stay below BufferSize. With a full buffer and nothing consumed, fill() would ask recv for
// zero bytes and take the 0 it returns for the end of the connection.
constexpr size_t MaxHead = 64 * 1024;
// The form's opening boundary and the part's headers lie in the first bytes
// of the body, its closing boundary in the last: only these are looked at.
constexpr size_t FormHeadKeep = 8 * 1024;
// Must hold the whole closing boundary, which is the boundary plus 8 bytes, so a boundary of up to
// 504 characters fits. With a longer one formShape() finds no file.
constexpr size_t FormTailKeep = 512;

// Changes ASCII letters only, byte for byte, so the length stays the same. formShape() relies on
// that when it uses offsets found in the lowered text on the original.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The result points into the caller's text and must not outlive it. Text of blanks alone gives an
// empty view.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Gives -1 for a character that is no hex digit, which lets queryDecoded() tell a real escape from
// a stray percent sign.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A query value as a form sends it: %XX escapes and "+" for a blank.
std::string queryDecoded(std::string_view text)
{
    std::string out;
    // An escape is decoded only when both digits are there and valid; otherwise the "%" is copied
    // as it stands. So "a%20b+c" becomes "a b c", while "5%" and "%zz" stay unchanged.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
                   && hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string percentEncoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because the high four bits index the hex table: a signed
    // char from 0x80 up would give a negative index. The UTF-8 bytes C5 99 become "%C5%99".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Accepts exactly 33 characters from 0-9 and a-v, so upper case letters and an empty id are
// refused.
bool validTemporaryId(const std::string &id)
{
    return id.size() == 33
           && std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'v'); });
}

std::string randomHex(size_t length)
{
    // One engine per thread, seeded at its first use there, so connections on different threads
    // need no lock. Each character takes the low four bits of a fresh number.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::string text(length, '0');
    for (char &c : text)
        c = "0123456789abcdef"[engine() & 15];
    return text;
}

struct Request
{
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers; // names in lower case
    bool http10 = false;

    // A missing header and an empty one look the same to the caller. The name must be given in
    // lower case, as parseHead() stores it.
    std::string header(const char *name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// The first and the last bytes of a request body.
struct BodyEnds
{
    std::string head;
    std::string tail;
};

// What the form of an upload holds, read from the ends of its body.
struct FormShape
{
    bool fileFound = false;
    std::string fileName;
    uint64_t fileSize = 0;
};

// Returns with fileFound false as soon as anything does not fit. The file must be the first part,
// and all bytes from the end of that part's headers to the closing boundary count as its size.
FormShape formShape(const std::string &contentType, uint64_t length, const BodyEnds &ends)
{
    FormShape shape;
    const std::string type = lowered(contentType);
    if (type.rfind("multipart/form-data", 0) != 0)
        return shape;
    const size_t at = type.find("boundary=");
    if (at == std::string::npos)
        return shape;
    // Cut from the original header, not the lowered one, because boundaries are case sensitive.
    // The 9 is the length of "boundary=", and a missing ";" leaves the rest of the text whole.
    std::string boundary = contentType.substr(at + 9);
    boundary = boundary.substr(0, boundary.find(';'));
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    if (boundary.empty())
        return shape;

    const std::string opening = "--" + boundary + "\r\n";
    const std::string closing = "\r\n--" + boundary + "--\r\n";
    if (ends.head.rfind(opening, 0) != 0)
        return shape;
    const size_t headersEnd = ends.head.find("\r\n\r\n", opening.size());
    if (headersEnd == std::string::npos)
        return shape;
    const uint64_t dataStart = headersEnd + 4;
    // The length check comes first so that the unsigned subtraction for fileSize further down
    // cannot wrap below zero.
    if (length < dataStart + closing.size() || ends.tail.size() < closing.size()
        || ends.tail.compare(ends.tail.size() - closing.size(), closing.size(), closing) != 0)
        return shape;

    const std::string_view headers(ends.head.data() + opening.size(), headersEnd - opening.size());
    const std::string lowerHeaders = lowered(headers);
    const size_t disposition = lowerHeaders.find("content-disposition:");
    if (disposition == std::string::npos)
        return shape;
    // The view stops before the blank line, so the last header has no line end of its own; find()
    // then gives npos and min() turns that into the end of the text.
    const size_t lineEnd = std::min(lowerHeaders.find("\r\n", disposition), lowerHeaders.size());
    const std::string_view line = headers.substr(disposition, lineEnd - disposition);
    if (line.find("name=\"upfile_0\"") == std::string_view::npos)
        return shape;
    const size_t nameAt = line.find("filename=\"");
    // A part without a file name still counts as a file, with an empty name.
    if (nameAt != std::string_view::npos) {
        const std::string_view rest = line.substr(nameAt + 10);
        shape.fileName = std::string(rest.substr(0, rest.find('"')));
    }
    shape.fileFound = true;
    // With the boundary "XYZ" the closing text is 11 bytes. If the part's headers end at offset
    // 100, the data starts at 104, and a body of 1115 bytes holds a file of 1000.
    shape.fileSize = length - dataStart - closing.size();
    return shape;
}

// Handles the requests of one socket in turn. It borrows both the service and the socket; closing
// the socket is left to ServeConnection.
class Connection
{
public:
    Connection(SinkService &service, int socket) : service(service), socket(socket), buffer(BufferSize) {}

    void serve()
    {
        Request request;
        // A head that cannot be parsed ends the loop without a reply, just as a closed connection
        // does. The request is counted once its head is in, before its body is read.
        while (readHead(request)) {
            ++service.requests;
            if (!answer(request))
                return;
        }
    }

private:
    // Reads more into the buffer; false at the end of the connection.
    bool fill()
    {
        // Space is regained in two ways: a fully consumed buffer starts over at no cost, and
        // unread bytes are moved to the front only when the end is reached. Views into the buffer
        // are invalid after this call.
        if (begin > 0 && begin == end)
            begin = end = 0;
        if (end == buffer.size()) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        const ssize_t got = ::recv(socket, buffer.data() + end, buffer.size() - end, 0);
        if (got <= 0)
            return false;
        end += size_t(got);
        return true;
    }

    // Leaves begin just behind the blank line, so bytes of the body or of the next request that
    // came along stay in the buffer for readBody() or the next call.
    bool readHead(Request &request)
    {
        size_t from = 0; // of the bytes at begin, those already searched
        for (;;) {
            // An empty line before a request is allowed.
            while (end - begin >= 2 && buffer[begin] == '\r' && buffer[begin + 1] == '\n')
                begin += 2;
            // Built anew on each pass, since fill() may move the bytes or reset the offsets.
            const std::string_view window(buffer.data() + begin, end - begin);
            const size_t found = window.find("\r\n\r\n", from);
            if (found != std::string_view::npos) {
                // The head keeps the line end of its last line, so parseHead() can count on each
                // line being terminated.
                const bool ok = parseHead(window.substr(0, found + 2), request);
                begin += found + 4;
                return ok;
            }
            if (window.size() >= MaxHead)
                return false;
            // Up to three bytes of the blank line's four may already be there, so the search steps
            // back by three instead of starting over. For a window of 100 bytes it resumes at 97.
            from = window.size() >= 3 ? window.size() - 3 : 0;
            if (!fill())
                return false;
        }
    }

    static bool parseHead(std::string_view head, Request &request)
    {
        // The same object serves the whole connection; without this reset, headers and query
        // values of the previous request would carry over.
        request = Request();
        size_t lineEnd = head.find("\r\n");
        const std::string_view first = head.substr(0, lineEnd);
        const size_t space1 = first.find(' ');
        const size_t space2 = first.rfind(' ');
        // The target lies between the first and the last blank, so a request line with fewer than
        // two blanks is refused.
        if (space1 == std::string_view::npos || space2 <= space1)
            return false;
        request.method = std::string(first.substr(0, space1));
        const std::string_view target = first.substr(space1 + 1, space2 - space1 - 1);
        request.http10 = first.substr(space2 + 1) == "HTTP/1.0";
        const size_t mark = target.find('?');
        request.path = std::string(target.substr(0, mark));
        if (mark != std::string_view::npos) {
            std::string_view query = target.substr(mark + 1);
            while (!query.empty()) {
                const std::string_view pair = query.substr(0, query.find('&'));
                const size_t equals = pair.find('=');
                request.query[queryDecoded(pair.substr(0, equals))] =
                    equals == std::string_view::npos ? std::string() : queryDecoded(pair.substr(equals + 1));
                // The last pair has no "&" behind it, so its size plus one would pass the end by
                // one; min() keeps the removal in range. A repeated key keeps its last value.
                query.remove_prefix(std::min(query.size(), pair.size() + 1));
            }
        }
        while (lineEnd + 2 < head.size()) {
            const size_t next = head.find("\r\n", lineEnd + 2);
            const std::string_view line = head.substr(lineEnd + 2, next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                return false;
            request.headers[lowered(trimmed(line.substr(0, colon)))] = std::string(trimmed(line.substr(colon + 1)));
            lineEnd = next;
        }
        return true;
    }

    // Reads a body of that length, keeping its first and last bytes. The
    // bytes in between are dropped in the kernel (MSG_TRUNC), never copied.
    bool readBody(uint64_t length, BodyEnds &ends)
    {
        // For a body of 10000 bytes the tail starts at 9488 and the head ends at 8192. In shorter
        // bodies the two overlap, and up to 512 bytes both hold the whole body.
        const uint64_t tailStart = length > FormTailKeep ? length - FormTailKeep : 0;
        uint64_t at = 0;
        const auto take = [&](const char *data, size_t count) {
            if (at < FormHeadKeep)
                ends.head.append(data, size_t(std::min<uint64_t>(count, FormHeadKeep - at)));
            if (at + count > tailStart) {
                // Applies when a block straddles the start of the tail: the bytes before it are
                // skipped. Later blocks are appended whole.
                const size_t skip = at < tailStart ? size_t(tailStart - at) : 0;
                ends.tail.append(data + skip, count - skip);
            }
            at += count;
            service.bodyBytes += count;
        };
        // The first part of the body often arrives together with the head. The minimum keeps a
        // following request, already in the buffer, from being taken as body.
        const size_t buffered = size_t(std::min<uint64_t>(end - begin, length));
        take(buffer.data() + begin, buffered);
        begin += buffered;
        while (at < length) {
            // Only the stretch that neither end needs is discarded, and the request stops at
            // tailStart so that the tail itself still comes through the buffer.
            if (at >= FormHeadKeep && at < tailStart && discardInKernel) {
                const ssize_t got = ::recv(socket, nullptr, size_t(std::min<uint64_t>(tailStart - at, 1u << 30)),
                                           MSG_TRUNC);
                if (got > 0) {
                    at += uint64_t(got);
                    service.bodyBytes += uint64_t(got);
                    continue;
                }
                if (got < 0 && (errno == EFAULT || errno == EINVAL || errno == EOPNOTSUPP)) {
                    // Nothing was consumed, so the loop goes on from the same position. The flag
                    // holds for the rest of the connection, and later bodies do not try again.
                    discardInKernel = false; // a kernel that copies anyway: read into the buffer
                    continue;
                }
                return false;
            }
            // Writing from the start of the buffer is fine here: a body still incomplete means
            // that all buffered bytes were taken. Asking for no more than the rest of the body
            // leaves the next request in the socket.
            const ssize_t got = ::recv(socket, buffer.data(), size_t(std::min<uint64_t>(length - at, buffer.size())), 0);
            if (got <= 0)
                return false;
            take(buffer.data(), size_t(got));
        }
        return true;
    }

    bool send(const std::string &text) { return bench::sendAll(socket, text.data(), text.size()); }

    // The result says whether the connection goes on: false after a failed send or when it is to
    // be closed. answer() passes it through to serve().
    bool reply(const Request &request, int status, const char *reason, const std::string &body,
               const std::string &extraHeaders = {}, bool close = false)
    {
        close = close || request.http10 || lowered(request.header("connection")) == "close";
        std::string text = "HTTP/1.1 " + std::to_string(status) + ' ' + reason + "\r\nContent-Length: "
                           + std::to_string(body.size()) + "\r\n" + extraHeaders;
        if (!body.empty())
            text += "Content-Type: text/plain; charset=utf-8\r\n";
        if (close)
            text += "Connection: close\r\n";
        text += "\r\n" + body;
        return send(text) && !close;
    }

    // False when the connection ends after this request.
    bool answer(const Request &request)
    {
        // Bodies are measured by Content-Length alone, so the end of one with a transfer encoding
        // would be unknown. The connection closes because the next request could not be found.
        if (!request.header("transfer-encoding").empty())
            return reply(request, 411, "Length Required", {}, {}, true);
        const std::string lengthText = request.header("content-length");
        uint64_t length = 0;
        if (!lengthText.empty()) {
            char *stop = nullptr;
            length = std::strtoull(lengthText.c_str(), &stop, 10);
            if (*stop != '\0')
                return reply(request, 400, "Bad Request", {}, {}, true);
        }
        // Such a client holds its body back until it gets this line, so it has to go out before
        // readBody() starts waiting.
        if (length > 0 && lowered(request.header("expect")) == "100-continue" && !send("HTTP/1.1 100 Continue\r\n\r\n"))
            return false;
        // An upload is under way from its header to its answer.
        struct UnderWay
        {
            SinkService *service = nullptr;
            explicit UnderWay(SinkService *s) : service(s)
            {
                if (!service)
                    return;
                const uint64_t now = ++service->uploadsUnderWay;
                uint64_t most = service->mostAtOnce.load();
                // On failure the exchange loads the current maximum into most, so the loop ends
                // once another thread has stored a value at least as high. With now at 5 and 6
                // just stored, nothing is written.
                while (now > most && !service->mostAtOnce.compare_exchange_weak(most, now)) {
                }
            }
            ~UnderWay()
            {
                if (service)
                    --service->uploadsUnderWay;
            }
            UnderWay(const UnderWay &) = delete;
            UnderWay &operator=(const UnderWay &) = delete;
        };
        // Made before the body is read and destroyed when answer() returns, so the count covers
        // the transfer, the delay and the sending of the reply. Other requests pass null and are
        // not counted.
        const UnderWay underWay(request.method == "POST" && request.path == "/ul/upload.cgi" ? &service : nullptr);
        BodyEnds ends;
        // The body is read before the path or method is judged; left unread, its bytes would be
        // parsed as the next request.
        if (!readBody(length, ends))
            return false;

        const auto query = [&request](const char *name) {
            const auto found = request.query.find(name);
            return found == request.query.end() ? std::string() : found->second;
        };
        if (request.method == "POST" && request.path == "/ul/upload.cgi")
            return upload(request, query("tmp_sid"), query("user_id"), length, ends);
        if (request.method != "GET")
            return reply(request, 405, "Method Not Allowed", {});
        if (request.path == "/login.php") {
            ++service.logins;
            const std::string answer = service.login(query("uzivatel"), query("heslo"));
            const std::string cookie =
                answer == "ERROR" ? std::string() : "Set-Cookie: PARCELOSESSION=" + randomHex(24) + "; Path=/; HttpOnly\r\n";
            // A refused login also gets status 200; the client tells it by the body "ERROR" and
            // the absent cookie.
            return reply(request, 200, "OK", answer, cookie);
        }
        static constexpr std::string_view resultPrefix = "/vysledek/";
        if (request.path.rfind(resultPrefix, 0) == 0) {
            std::string text;
            if (!service.result(request.path.substr(resultPrefix.size()), text))
                return reply(request, 404, "Not Found", {});
            ++service.resultPages;
            return reply(request, 200, "OK", text);
        }
        if (request.path == "/stats")
            return reply(request, 200, "OK", service.statsText());
        return reply(request, 404, "Not Found", {});
    }

    // A refused upload gets an id, a result page and a redirect too; its error shows only on that
    // page. The first failed check sets the text, but failedForms also counts a form without a
    // file when another error came first.
    bool upload(const Request &request, const std::string &temporaryId, const std::string &userId, uint64_t length,
                const BodyEnds &ends)
    {
        const FormShape form = formShape(request.header("content-type"), length, ends);
        std::string text;
        if (!validTemporaryId(temporaryId))
            text = "ERROR bad tmp_sid";
        else if (!service.knownUser(userId))
            text = "ERROR unknown user";
        else if (!form.fileFound)
            text = "ERROR no file";
        const uint64_t id = service.newId();
        if (text.empty()) {
            text = "OK\r\nhttp://" + request.header("host") + "/soubory/" + std::to_string(id) + '/'
                   + percentEncoded(form.fileName) + "\r\n";
            service.fileBytes += form.fileSize;
        } else if (!form.fileFound) {
            ++service.failedForms;
        }
        // Stored before the redirect is sent, as the client may ask for the page at once, perhaps
        // over another connection.
        service.setResult(id, std::move(text));
        ++service.uploads;
        if (service.answerDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(service.answerDelayMs));
        return reply(request, 302, "Found", {}, "Location: /vysledek/" + std::to_string(id) + "\r\n");
    }

    SinkService &service;
    const int socket;
    std::vector<char> buffer;
    // The bytes from begin up to end are received but not yet consumed; begin never passes end.
    size_t begin = 0;
    size_t end = 0;
    bool discardInKernel = true;
};

} // namespace

// The accounts are const after construction, so this and knownUser() read them without a lock.
std::string SinkService::login(const std::string &name, const std::string &password)
{
    for (const SinkAccount &account : accounts)
        if (account.name == name && account.password == password)
            return account.userId;
    return "ERROR";
}

bool SinkService::knownUser(const std::string &userId) const
{
    return std::any_of(accounts.begin(), accounts.end(), [&](const SinkAccount &a) { return a.userId == userId; });
}

void SinkService::setResult(uint64_t id, std::string text)
{
    std::lock_guard<std::mutex> hold(resultsMutex);
    results[id] = std::move(text);
}

bool SinkService::result(const std::string &id, std::string &text)
{
    char *stop = nullptr;
    const uint64_t number = std::strtoull(id.c_str(), &stop, 10);
    // An empty id needs its own check, because strtoull stops at the terminator there as it does
    // after a valid number. Trailing characters, as in "12/x", are refused.
    if (id.empty() || *stop != '\0')
        return false;
    std::lock_guard<std::mutex> hold(resultsMutex);
    const auto found = results.find(number);
    if (found == results.end())
        return false;
    // Copied while the lock is held, so the caller can send the text without holding up other
    // connections.
    text = found->second;
    return true;
}

// Each counter is read on its own, so with requests under way the values need not belong to one
// moment.
std::string SinkService::statsText() const
{
    const auto line = [](const char *name, uint64_t value) { return std::string(name) + ' ' + std::to_string(value) + '\n'; };
    return line("connections", connections) + line("requests", requests) + line("logins", logins)
           + line("uploads", uploads) + line("failed_forms", failedForms) + line("file_bytes", fileBytes)
           + line("body_bytes", bodyBytes) + line("result_pages", resultPages) + line("most_at_once", mostAtOnce);
}

// Takes over the socket and closes it at the end; the caller must not use it afterwards.
void ServeConnection(SinkService &service, int socket)
{
    ++service.connections;
    Connection(service, socket).serve();
    // A close with unread bytes would reset the connection and could take
    // the last answer with it: stop sending, read what still comes for a
    // moment, then close.
    ::shutdown(socket, SHUT_WR);
    // The limit applies to each recv, so the loop below ends after one second of silence, or
    // earlier when the peer closes or an error occurs.
    const timeval wait{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::vector<char> drain(64 * 1024);
    while (::recv(socket, drain.data(), drain.size(), 0) > 0) {
    }
    ::close(socket);
}
