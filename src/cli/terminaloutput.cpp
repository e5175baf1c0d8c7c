#include "cli/terminaloutput.h"

#include "core/format.h"
#include "core/translate.h"
#include "core/visiblecontrols.h"

#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

bool WriteText(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    const int writeError = errno;
    const bool flushed = std::fflush(stream) == 0;
    // The error of the step that failed first.
    if (!written)
        errno = writeError;
    return written && flushed;
}

QString StandardOutputErrorText(int errorNumber)
{
    return Format(Tr("Na standardní výstup nelze zapisovat: %s"), {QString::fromLocal8Bit(std::strerror(errorNumber))});
}

TerminalOutput::TerminalOutput(std::FILE *o, std::FILE *e, bool shown)
    : out(o), err(e), progressShown(shown && ::isatty(::fileno(e)) == 1), resultsOnTerminal(::isatty(::fileno(o)) == 1)
{
}

void TerminalOutput::Result(const QString &line)
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
    if (!WriteText(out, line + QLatin1Char('\n')) && resultError == 0)
        resultError = errno != 0 ? errno : EIO;
}

int TerminalOutput::ResultError()
{
    const std::lock_guard<std::mutex> hold(mutex);
    return resultError;
}

void TerminalOutput::Message(const QString &line)
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
    // A message may carry the service's or the system's words: their control
    // characters are written out, so none acts on the terminal or breaks the line.
    WriteText(err, VisibleControls(line) + QLatin1Char('\n'));
}

void TerminalOutput::Progress(const QString &line)
{
    if (!progressShown)
        return;
    const std::lock_guard<std::mutex> hold(mutex);
    // One column stays free, so the cursor never wraps to a line of its own.
    const int room = std::max(1, width() - 1);
    QString shown = line;
    if (shown.size() > room)
        shown = shown.left(room - 1) + QChar(0x2026);
    WriteText(err, QStringLiteral("\r") + shown + QStringLiteral("\x1b[K"));
    progressDrawn = true;
}

void TerminalOutput::ClearProgress()
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
}

void TerminalOutput::clearLocked()
{
    if (!progressDrawn)
        return;
    WriteText(err, QStringLiteral("\r\x1b[K"));
    progressDrawn = false;
}

int TerminalOutput::width() const
{
    winsize size{};
    if (::ioctl(::fileno(err), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
