// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/passwordprompt.h"

#include "cli/terminaloutput.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t interruptedBy = 0;

void onInterrupt(int number)
{
    interruptedBy = number;
}

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// While it lives, the three signals interrupt a read instead of waiting for
// the program's event loop, which does not run yet; the handlers before are
// put back after. The caller acts on the signal that came.
class InterruptingSignals
{
public:
    InterruptingSignals()
    {
        interruptedBy = 0;
        struct sigaction action = {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the read returns EINTR
        for (size_t i = 0; i < std::size(Signals); ++i)
            ::sigaction(Signals[i], &action, &before[i]);
    }
    ~InterruptingSignals()
    {
        for (size_t i = 0; i < std::size(Signals); ++i)
            ::sigaction(Signals[i], &before[i], nullptr);
    }
    InterruptingSignals(const InterruptingSignals &) = delete;
    InterruptingSignals &operator=(const InterruptingSignals &) = delete;

private:
    struct sigaction before[std::size(Signals)] = {};
};

// The terminal without its echo while it lives.
class EchoOff
{
public:
    explicit EchoOff(int fd) : fd(fd)
    {
        if (::tcgetattr(fd, &saved) != 0)
            return;
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        changed = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (changed)
            ::tcsetattr(fd, TCSAFLUSH, &saved);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    int fd;
    termios saved{};
    bool changed = false;
};

// One line, without its line end; nothing at the end of the input before
// any byte, or when a read fails.
std::optional<QByteArray> readLine(int fd, int &error)
{
    QByteArray line;
    char c;
    for (;;) {
        if (interruptedBy)
            return std::nullopt;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        if (got == 0)
            return line.isEmpty() ? std::nullopt : std::optional<QByteArray>(line);
        if (c == '\n')
            break;
        line += c;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

PasswordAnswer ReadPassword(const QString &prompt)
{
    PasswordAnswer answer;
    std::optional<QByteArray> line;
    {
        InterruptingSignals interrupting;
        if (::isatty(STDIN_FILENO) == 1) {
            // The echo off before the prompt: what is typed after it never shows.
            const EchoOff quiet(STDIN_FILENO);
            WriteText(stderr, prompt);
            line = readLine(STDIN_FILENO, answer.error);
        } else {
            line = readLine(STDIN_FILENO, answer.error);
        }
        answer.signalNumber = interruptedBy;
        if (answer.signalNumber)
            answer.error = 0; // the EINTR of the read
    }
    if (line && !answer.signalNumber)
        answer.password = QString::fromUtf8(*line);
    if (line)
        line->fill('\0');
    return answer;
}
