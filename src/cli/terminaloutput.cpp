// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/terminaloutput.h"

#include "core/format.h"
#include "core/localecharset.h"
#include "core/standarddescriptors.h"
#include "core/systemerror.h"
#include "core/translate.h"
#include "core/visiblecontrols.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString ProgramPrefix = QStringLiteral("parcelo-uploader: ");

// How long a write waits for room before it looks whether to go on waiting.
constexpr int WaitSliceMs = 50;

// A terminal that TERM does not describe is taken for the plainest kind.
bool terminalHasEscapes()
{
    const char *term = std::getenv("TERM");
    return term && *term && std::strcmp(term, "dumb") != 0;
}

} // namespace

bool WriteBytes(std::FILE *stream, const QByteArray &bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    const int writeError = errno;
    const bool flushed = std::fflush(stream) == 0;
    // The error of the step that failed first.
    if (!written)
        errno = writeError;
    return written && flushed;
}

bool WriteText(std::FILE *stream, const QString &text)
{
    return WriteBytes(stream, InLocaleCharset(text));
}

QString StandardOutputErrorText(int errorNumber)
{
    return Format(Tr("Na standardní výstup nelze zapisovat: %s"), {SystemErrorText(errorNumber)});
}

TerminalOutput::TerminalOutput(std::FILE *o, std::FILE *e, bool shown)
    : out(o), err(e), progressShown(shown && ::isatty(::fileno(e)) == 1), resultsOnTerminal(::isatty(::fileno(o)) == 1),
      escapes(terminalHasEscapes())
{
    // What stands in for a closed standard output reaches nobody.
    if (StandardDescriptorWasClosed(::fileno(o)))
        resultError = EBADF;
}

bool TerminalOutput::writeAll(std::FILE *stream, const QByteArray &bytes)
{
    if (std::fflush(stream) != 0)
        return false;
    const int fd = ::fileno(stream);
    const char *at = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        // Room is waited for in slices, so that the end of the run can
        // stop the wait: a write to a pipe nobody reads would never return.
        pollfd ready{fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, stopWaiting ? 0 : WaitSliceMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0)
            return false;
        if (polled == 0) {
            if (stopWaiting) {
                errno = EAGAIN;
                return false;
            }
            continue;
        }
        // No more than a pipe takes in one piece once it has room at all.
        const ssize_t n = ::write(fd, at, std::min(left, size_t(PIPE_BUF)));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= size_t(n);
    }
    return true;
}

bool TerminalOutput::writeText(std::FILE *stream, const QString &text)
{
    return writeAll(stream, InLocaleCharset(text));
}

void TerminalOutput::Result(const QByteArray &line)
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
    if (resultError != 0)
        return;
    if (!writeAll(out, line + '\n'))
        resultError = errno != 0 ? errno : EIO;
}

int TerminalOutput::ResultError()
{
    const std::lock_guard<std::mutex> hold(mutex);
    return resultError;
}

void TerminalOutput::writeErrorLine(const QString &line)
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
    // A line may carry the service's or the system's words: their control
    // characters are written out, so none acts on the terminal or breaks the line.
    writeText(err, VisibleControls(line) + QLatin1Char('\n'));
}

void TerminalOutput::Message(const QString &line)
{
    writeErrorLine(ProgramPrefix + line);
}

void TerminalOutput::Trace(const QString &line)
{
    writeErrorLine(line);
}

namespace {

// The text in at most room characters, its middle given up for "…".
QString shortenedInTheMiddle(const QString &text, qsizetype room)
{
    if (text.size() <= room)
        return text;
    if (room <= 1)
        return QString(QChar(0x2026)).left(room);
    const qsizetype tail = (room - 1) / 2;
    return text.left(room - 1 - tail) + QChar(0x2026) + text.right(tail);
}

} // namespace

QString FittedProgressLine(const QString &name, const QString &said, int room)
{
    const QString gap = QStringLiteral("  ");
    room = std::max(room, 1);
    if (said.isEmpty())
        return shortenedInTheMiddle(name, room);
    if (name.size() + gap.size() + said.size() <= room)
        return name + gap + said;
    // The name keeps its beginning and its end, which tell files apart.
    const qsizetype nameRoom = room - gap.size() - said.size();
    if (nameRoom >= 5)
        return shortenedInTheMiddle(name, nameRoom) + gap + said;
    if (said.size() <= room)
        return said;
    QString cut = said.left(room - 1);
    while (cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    return cut + QChar(0x2026);
}

void TerminalOutput::Progress(const QString &name, const QString &said)
{
    if (!progressShown)
        return;
    // Drawn from the thread that must stay free to hear a termination: a
    // line that waits for its reader means this drawing is left out.
    const std::unique_lock<std::mutex> hold(mutex, std::try_to_lock);
    if (!hold.owns_lock())
        return;
    // One column stays free, so the cursor never wraps to a line of its own.
    const QString shown = FittedProgressLine(name, said, std::max(1, width() - 1));
    QString drawn = QStringLiteral("\r") + shown;
    if (escapes)
        drawn += QStringLiteral("\x1b[K");
    else if (drawnLength > shown.size())
        drawn += QString(drawnLength - shown.size(), QLatin1Char(' '));
    writeText(err, drawn);
    drawnLength = std::max<qsizetype>(1, shown.size());
}

void TerminalOutput::ClearProgress()
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
}

void TerminalOutput::clearLocked()
{
    if (drawnLength == 0)
        return;
    if (escapes)
        writeText(err, QStringLiteral("\r\x1b[K"));
    else
        writeText(err, QStringLiteral("\r") + QString(drawnLength, QLatin1Char(' ')) + QStringLiteral("\r"));
    drawnLength = 0;
}

int TerminalOutput::width() const
{
    winsize size{};
    if (::ioctl(::fileno(err), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
