#include "cli/terminaloutput.h"

#include "core/format.h"
#include "core/localecharset.h"
#include "core/systemerror.h"
#include "core/translate.h"
#include "core/visiblecontrols.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString ProgramPrefix = QStringLiteral("parcelo-uploader: ");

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
}

void TerminalOutput::Result(const QByteArray &line)
{
    const std::lock_guard<std::mutex> hold(mutex);
    clearLocked();
    if (!WriteBytes(out, line + '\n') && resultError == 0)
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
    WriteText(err, VisibleControls(line) + QLatin1Char('\n'));
}

void TerminalOutput::Message(const QString &line)
{
    writeErrorLine(ProgramPrefix + line);
}

void TerminalOutput::Trace(const QString &line)
{
    writeErrorLine(line);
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
    QString drawn = QStringLiteral("\r") + shown;
    if (escapes)
        drawn += QStringLiteral("\x1b[K");
    else if (drawnLength > shown.size())
        drawn += QString(drawnLength - shown.size(), QLatin1Char(' '));
    WriteText(err, drawn);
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
        WriteText(err, QStringLiteral("\r\x1b[K"));
    else
        WriteText(err, QStringLiteral("\r") + QString(drawnLength, QLatin1Char(' ')) + QStringLiteral("\r"));
    drawnLength = 0;
}

int TerminalOutput::width() const
{
    winsize size{};
    if (::ioctl(::fileno(err), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
