#include "cli/terminaloutput.h"

#include <sys/ioctl.h>
#include <unistd.h>

void WriteText(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

TerminalOutput::TerminalOutput(std::FILE *o, std::FILE *e, bool shown)
    : out(o), err(e), progressShown(shown && ::isatty(::fileno(e)) == 1)
{
}

void TerminalOutput::Result(const QString &line)
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
    WriteText(out, line + QLatin1Char('\n'));
}

void TerminalOutput::Message(const QString &line)
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
    WriteText(err, line + QLatin1Char('\n'));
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
