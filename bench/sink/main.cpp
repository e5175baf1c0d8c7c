// SPDX-License-Identifier: GPL-3.0-or-later

// parcelo-bench-sink: the benchmarks' discard server on 127.0.0.1. It
// answers the login, the upload with its redirect and the result page as the
// service does, and drops every uploaded byte in the kernel, so that on
// loopback it is faster than any client. One thread per connection,
// connections kept open.

#include "sinkservice.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads the options, listens on the loopback address, prints the port and then gives each accepted
// connection to ServeConnection on a detached thread. One SinkService, built from the accounts and
// the delay, is shared by reference among all these threads. The options are checked before a
// socket is opened; a wrong one ends with status 2, a socket failure with 1.
const char Usage[] =
    "Usage: parcelo-bench-sink [options]\n"
    "  --port N              port on 127.0.0.1 (0, the default: a free one)\n"
    "  --account NAME:PASS   an account (repeatable); user ids count from 4700\n"
    "  --delay MS            each upload's answer waits MS once its form is in\n"
    "  --help                this text\n"
    "Prints the port on a line of its own, then serves until it is ended.\n"
    "GET /stats reports the counts of connections, logins, uploads and bytes,\n"
    "and the most uploads under way at once.\n";

int usageError(const std::string &message)
{
    std::fprintf(stderr, "parcelo-bench-sink: %s\n%s", message.c_str(), Usage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int port = 0;
    int delayMs = 0;
    std::vector<SinkAccount> accounts;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        // Every option left takes a value, so the name is checked first, then that a value
        // follows, and only then does i move past it.
        if (name != "--port" && name != "--account" && name != "--delay")
            return usageError("unknown argument " + name);
        if (i + 1 >= argc)
            return usageError(name + " needs a value");
        const std::string value = argv[++i];
        if (name == "--port") {
            char *stop = nullptr;
            const long number = std::strtol(value.c_str(), &stop, 10);
            // strtol stops at the first character that is no digit, so "80x" leaves stop at the x.
            // An empty value would pass as 0 and needs its own test; an overflowing one comes back
            // as the largest long and fails the range.
            if (value.empty() || *stop != '\0' || number < 0 || number > 65535)
                return usageError("bad port " + value);
            port = int(number);
        } else if (name == "--delay") {
            char *stop = nullptr;
            const long number = std::strtol(value.c_str(), &stop, 10);
            if (value.empty() || *stop != '\0' || number < 0 || number > 60000)
                return usageError("bad delay " + value);
            delayMs = int(number);
        } else {
            // Splits at the first colon, so "demo:a:b" is the name demo with the password a:b. The
            // password may be empty, the name may not.
            const size_t colon = value.find(':');
            if (colon == std::string::npos || colon == 0)
                return usageError("bad account " + value);
            // The size is read before the account is added, so the first gets 4700 and the second
            // 4701.
            accounts.push_back({value.substr(0, colon), value.substr(colon + 1), std::to_string(4700 + accounts.size())});
        }
    }
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // whole server.
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    socklen_t length = sizeof address;
    // getsockname() overwrites the address with the bound one, which is how port 0 turns into the
    // port the kernel chose.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 128) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::fprintf(stderr, "parcelo-bench-sink: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    // Output to a pipe is buffered, and a caller waiting for the port would not get it without the
    // flush.
    std::fflush(stdout);

    SinkService service(std::move(accounts), delayMs);
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE) {
                ::usleep(1000);
                // Out of descriptors: the short sleep keeps the loop from spinning until a
                // connection closes.
                continue;
            }
            std::fprintf(stderr, "parcelo-bench-sink: accept: %s\n", std::strerror(errno));
            return 1;
        }
        // Answers are small and come after the request: no waiting for more.
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // The descriptor is copied into the thread, as the variable ends with this turn of the
        // loop.
        std::thread([&service, connection] { ServeConnection(service, connection); }).detach();
    }
}
