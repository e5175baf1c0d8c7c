// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdio>
#include <mutex>

// Writes the text to the stream in the locale's character set
// (core/localecharset.h) and flushes it; false when not all of it got
// through (a full disk, a closed pipe), errno saying why.
bool WriteText(std::FILE *stream, const QString &text);
// The same for bytes written as they are.
bool WriteBytes(std::FILE *stream, const QByteArray &bytes);

// The name, two blanks and what is said of it in at most room characters:
// the name shortened in its middle with "…" first, then, with no room for
// five of its characters left, what is said alone, cut at its end.
QString FittedProgressLine(const QString &name, const QString &said, int room);

// "Na standardní výstup nelze zapisovat: ..." with the system's words for
// the error number, in the language in force.
QString StandardOutputErrorText(int errorNumber);

// What the forms without a window write: result lines on standard output,
// messages ("parcelo-uploader: ..."), the requests' trace and one progress
// line on standard error, messages in the locale's character set. The
// progress line is drawn only where standard error is a terminal, redrawn
// in place (with an escape that clears the rest of the line, or blanks where
// TERM is dumb or unset), and cleared before any other line is written to
// either stream, so the two never mix on a screen. A stream that nobody
// reads (a pipe whose reader has stopped) is waited for only until the run
// is told to end. A standard output that was closed at the start counts as
// one that cannot be written. Any thread; each call writes whole lines.
class TerminalOutput
{
public:
    // progressShown false: never a progress line (--quiet).
    TerminalOutput(std::FILE *out, std::FILE *err, bool progressShown);
    TerminalOutput(const TerminalOutput &) = delete;
    TerminalOutput &operator=(const TerminalOutput &) = delete;

    // One line on standard output, its bytes as they are, flushed at once.
    void Result(const QByteArray &line);
    // One message on standard error after the program's name, its control
    // characters written out.
    void Message(const QString &line);
    // One line of the requests' trace on standard error, as it is but for
    // its control characters.
    void Trace(const QString &line);
    // Replaces the progress line with the name and what is said of it,
    // fitted to the terminal's width: the name is shortened in its middle
    // first, so that what is said stays whole as long as it fits at all.
    void Progress(const QString &name, const QString &said);
    // Takes the progress line away.
    void ClearProgress();
    // The run is ending: a write that would have to wait for its reader
    // fails at once, now and from now on. Any thread; never waits.
    void StopWaiting() noexcept { stopWaiting = true; }

    bool ProgressShown() const noexcept { return progressShown; }
    // The error number of the first result line that could not be written
    // to standard output; 0 while all got through.
    int ResultError();
    // Whether standard output is a terminal, where a text's control
    // characters would act instead of being shown.
    bool ResultsOnTerminal() const noexcept { return resultsOnTerminal; }

private:
    void clearLocked();
    void writeErrorLine(const QString &line);
    // All of the bytes to the stream's descriptor, waiting for room as long
    // as StopWaiting has not been called; false with errno set otherwise.
    bool writeAll(std::FILE *stream, const QByteArray &bytes);
    // A text for standard error, in the locale's character set.
    bool writeText(std::FILE *stream, const QString &text);
    int width() const;

    std::FILE *const out;
    std::FILE *const err;
    const bool progressShown;
    const bool resultsOnTerminal;
    // The terminal understands the escape that clears to the end of a line.
    const bool escapes;
    std::mutex mutex;
    qsizetype drawnLength = 0; // of the progress line on the screen; 0: none
    int resultError = 0;
    std::atomic<bool> stopWaiting{false};
};
