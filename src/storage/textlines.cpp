// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/textlines.h"

#include "core/ownfile.h"

#include <QByteArray>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A line's bytes without its CR and, for the first line of a file, without
// the mark that some editors write at the start.
QByteArrayView lineBytes(QByteArrayView line, bool first)
{
    if (first && line.startsWith("\xEF\xBB\xBF"))
        line = line.sliced(3);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

class LineSplitter
{
public:
    explicit LineSplitter(const std::function<void(QString, TextEncoding)> &take) : take(take) {}

    void feed(const char *data, qsizetype size)
    {
        const char *const end = data + size;
        while (data < end) {
            const auto *lf = static_cast<const char *>(std::memchr(data, '\n', size_t(end - data)));
            if (!lf) {
                pending.append(data, end - data);
                return;
            }
            if (pending.isEmpty()) {
                emit(data, lf - data);
            } else {
                pending.append(data, lf - data);
                emit(pending.constData(), pending.size());
                pending.resize(0);
            }
            data = lf + 1;
        }
    }

    // The last line, when the file does not end with a line end.
    void finish()
    {
        if (!pending.isEmpty())
            emit(pending.constData(), pending.size());
        pending.resize(0);
    }

private:
    void emit(const char *line, qsizetype size)
    {
        const QByteArrayView bytes = lineBytes(QByteArrayView(line, size), first);
        first = false;
        TextEncoding encoding = TextEncoding::Utf8;
        QString text = DecodeStoredText(bytes, &encoding);
        take(std::move(text), encoding);
    }

    const std::function<void(QString, TextEncoding)> &take;
    QByteArray pending; // the start of a line whose end has not been read yet
    bool first = true;
};

// One read(2), going on after a signal.
ssize_t readSome(int fd, char *data, size_t size) noexcept
{
    ssize_t got;
    while ((got = ::read(fd, data, size)) < 0 && errno == EINTR) {
    }
    return got;
}

} // namespace

bool ReadStoredLines(const QString &path, const std::function<void(QString line, TextEncoding encoding)> &take)
{
    return ReadStoredLines(path, -1, take);
}

bool ReadStoredLines(const QString &path, qint64 upTo,
                     const std::function<void(QString line, TextEncoding encoding)> &take)
{
    const OwnFile file = OpenOwnFile(path, O_RDONLY);
    if (!file.isOpen())
        return false;
    LineSplitter lines(take);
    char chunk[65536];
    ssize_t got = 0;
    qint64 left = upTo < 0 ? std::numeric_limits<qint64>::max() : upTo;
    while (left > 0) {
        got = readSome(file.descriptor.get(), chunk, size_t(std::min<qint64>(left, qint64(sizeof chunk))));
        if (got <= 0)
            break;
        lines.feed(chunk, got);
        left -= got;
    }
    // The end of the file, or of the part to read: the last line is whole.
    if (got >= 0)
        lines.finish();
    return true;
}

bool ReadStoredFile(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    const OwnFile file = OpenOwnFile(path, O_RDONLY);
    if (!file.isOpen())
        return false;
    struct stat st;
    if (::fstat(file.descriptor.get(), &st) == 0 && st.st_size > 0)
        bytes.reserve(qsizetype(st.st_size));
    char chunk[65536];
    ssize_t got;
    while ((got = readSome(file.descriptor.get(), chunk, sizeof chunk)) > 0)
        bytes.append(chunk, got);
    if (got < 0) {
        // The line the failure cut short is left out.
        const qsizetype lastEnd = bytes.lastIndexOf('\n');
        bytes.truncate(lastEnd + 1);
    }
    return true;
}

void ForEachStoredLine(QByteArrayView bytes, bool fileStart, const std::function<void(QByteArrayView line)> &take)
{
    bool first = fileStart;
    while (!bytes.isEmpty()) {
        const qsizetype lf = bytes.indexOf('\n');
        const QByteArrayView line = lf < 0 ? bytes : bytes.first(lf);
        take(lineBytes(line, first));
        first = false;
        bytes = lf < 0 ? QByteArrayView() : bytes.sliced(lf + 1);
    }
}

void AppendStoredLine(QByteArray &out, QStringView line, TextEncoding encoding)
{
    AppendStoredText(out, line, encoding);
    out += "\r\n";
}
