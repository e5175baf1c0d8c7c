#include "storage/textlines.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace {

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
        // A mark at the start of the file that some editors write is no part
        // of the first line.
        if (first && size >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
            line += 3;
            size -= 3;
        }
        first = false;
        if (size > 0 && line[size - 1] == '\r')
            --size;
        TextEncoding encoding = TextEncoding::Utf8;
        QString text = DecodeStoredText(QByteArrayView(line, size), &encoding);
        take(std::move(text), encoding);
    }

    const std::function<void(QString, TextEncoding)> &take;
    QByteArray pending; // the start of a line whose end has not been read yet
    bool first = true;
};

} // namespace

bool ReadStoredLines(const QString &path, const std::function<void(QString line, TextEncoding encoding)> &take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LineSplitter lines(take);
    char chunk[65536];
    qint64 got;
    while ((got = file.read(chunk, sizeof chunk)) > 0)
        lines.feed(chunk, got);
    if (got == 0)
        lines.finish();
    return true;
}

void AppendStoredLine(QByteArray &out, QStringView line, TextEncoding encoding)
{
    AppendStoredText(out, line, encoding);
    out += "\r\n";
}
