// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/inifile.h"
#include "core/storedtext.h"

#include "core/ownfile.h"
#include "core/strtoint.h"
#include "storage/atomicfile.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Keeps an INI file as a list of lines with their own bytes, so comments, blank lines and lines
// that cannot be parsed survive a rewrite. Reading splits the bytes and parseLine marks each line
// as a section, a key or neither. Lookups find the section header first, then a key below it, and
// decode the value from the line's bytes at each call. Writes replace or insert single lines in
// memory; nothing reaches the disk until save(), which compares the result with what was read.
const QByteArray ByteOrderMark("\xEF\xBB\xBF");

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's bytes and must not outlive them. Text of blanks alone
// gives an empty view.
QByteArrayView trimBlanks(QByteArrayView text) noexcept
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

bool isQuote(char c) noexcept
{
    return c == '"' || c == '\'';
}

// What a profile file hands back for the text after "=".
QString decodeValue(QByteArrayView raw)
{
    QByteArrayView value = trimBlanks(raw);
    // Only one matching pair comes off, so `"'a'"` reads as `'a'`. The size check keeps a lone
    // quote as a value of its own.
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return DecodeStoredText(value);
}

// The text after "=" that reads back as the value. A value cannot span
// lines: its line breaks are dropped, so it can never add lines of its own.
QByteArray encodeValue(const QString &value)
{
    QString single = value;
    single.remove(QLatin1Char('\r'));
    single.remove(QLatin1Char('\n'));
    const QByteArray bytes = single.toUtf8();
    // Quotes are added only where decodeValue would otherwise strip something: a blank at either
    // end, or a pair of quotes that belongs to the value. `"x"` is stored as `""x""` and loses
    // just the outer pair when read.
    const bool quote = !bytes.isEmpty()
        && (isBlank(bytes.front()) || isBlank(bytes.back())
            || (bytes.size() >= 2 && isQuote(bytes.front()) && bytes.back() == bytes.front()));
    return quote ? '"' + bytes + '"' : bytes;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::Line IniFile::parseLine(QByteArray text)
{
    Line line;
    // The text is moved in first because `content` is a view into line.text.
    line.text = std::move(text);
    const QByteArrayView content = trimBlanks(line.text);
    if (content.isEmpty())
        return line;
    // `[Main] x` is the section Main, the rest being ignored for the name; without a closing
    // bracket the line is kept but opens no section.
    if (content.front() == '[') {
        const qsizetype close = content.indexOf(']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = DecodeStoredText(trimBlanks(content.sliced(1, close - 1)));
        }
        return line;
    }
    if (content.front() == ';' || content.front() == '#')
        return line;
    // The first "=" divides the line: `a=b=c` is the key `a` with the value `b=c`.
    const qsizetype equals = content.indexOf('=');
    if (equals < 0)
        return line;
    const QByteArrayView key = trimBlanks(content.first(equals));
    if (key.isEmpty())
        return line;
    line.kind = LineKind::Key;
    line.name = DecodeStoredText(key);
    return line;
}

IniFile IniFile::fromBytes(const QByteArray &data)
{
    IniFile ini;
    qsizetype start = 0;
    if (data.startsWith(ByteOrderMark)) {
        ini.byteOrderMark = true;
        start = ByteOrderMark.size();
    }
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // A last line without a line feed still counts, and a final line feed adds no empty line:
        // `a\nb` and `a\nb\n` both give two lines.
        if (end < 0)
            end = data.size();
        qsizetype stop = end;
        if (stop > start && data[stop - 1] == '\r')
            --stop;
        ini.lines.push_back(parseLine(data.mid(start, stop - start)));
        start = end + 1;
    }
    // Taken from toBytes() rather than `data`, so that save() compares like with like: a file with
    // bare line feeds does not count as changed because toBytes() writes CR LF.
    ini.asRead = ini.toBytes();
    return ini;
}

QByteArray IniFile::toBytes() const
{
    qsizetype size = byteOrderMark ? ByteOrderMark.size() : 0;
    for (const Line &line : lines)
        size += line.text.size() + 2;
    QByteArray out;
    out.reserve(size);
    if (byteOrderMark)
        out += ByteOrderMark;
    for (const Line &line : lines) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

std::optional<IniFile> IniFile::read(const QString &path)
{
    // Only a regular file is read, and nothing in its place can block.
    const OwnFile file = OpenOwnFile(path, O_RDONLY);
    // A missing file gives an empty IniFile, ready to be filled and saved. Any other failure gives
    // nullopt, so the caller can tell an unreadable file from an absent one.
    if (!file.isOpen())
        return file.kind == FileKind::Missing && file.error == ENOENT ? std::optional(IniFile{}) : std::nullopt;
    QByteArray data;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(file.descriptor.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // A read error drops what was read so far; a partial file returned here could later be
        // saved over the whole one.
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        data.append(chunk, got);
    }
    IniFile ini = fromBytes(data);
    ini.fromFile = true;
    return ini;
}

WriteError IniFile::save(const QString &path) const
{
    // Nothing changed but, at most, the line ends the file is written with:
    // the file stays as it is, byte for byte.
    const QByteArray bytes = toBytes();
    // A file removed since it was read is written again, even when no value has changed.
    if (fromFile && bytes == asRead && QFileInfo::exists(path))
        return std::nullopt;
    return SaveFileAtomically(path, bytes);
}

std::optional<size_t> IniFile::findSection(QStringView section) const
{
    // The first section of that name wins; keys under a later header with the same name are not
    // found.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == LineKind::Section && sameName(lines[i].name, section))
            return i;
    return std::nullopt;
}

std::optional<size_t> IniFile::findKey(size_t header, QStringView key) const
{
    // The search ends at the next section header, so `header` must be the index of the section's
    // own line.
    for (size_t i = header + 1; i < lines.size() && lines[i].kind != LineKind::Section; ++i)
        if (lines[i].kind == LineKind::Key && sameName(lines[i].name, key))
            return i;
    return std::nullopt;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const auto header = findSection(section);
    if (!header)
        return std::nullopt;
    const auto at = findKey(*header, key);
    if (!at)
        return std::nullopt;
    const QByteArray &text = lines[*at].text;
    // parseLine marks a line as a key only when it holds "=", so indexOf finds one here.
    return decodeValue(QByteArrayView(text).sliced(text.indexOf('=') + 1));
}

QString IniFile::readString(QStringView section, QStringView key, const QString &fallback) const
{
    // The fallback stands in for a missing key only; `a=` reads as an empty string.
    return value(section, key).value_or(fallback);
}

int32_t IniFile::readInteger(QStringView section, QStringView key, int32_t fallback) const
{
    const auto text = value(section, key);
    return text ? StrToIntDef(*text, fallback) : fallback;
}

bool IniFile::readBool(QStringView section, QStringView key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::writeString(QStringView section, QStringView key, const QString &value)
{
    // A key that already reads as the value keeps its line as it is: its
    // spelling, blanks and quotes, and bytes in an older encoding.
    if (const auto current = this->value(section, key); current && *current == value)
        return;
    const QByteArray encoded = encodeValue(value);
    const auto header = findSection(section);
    if (!header) {
        // One blank line sets the new section apart, unless the file is empty or already ends in a
        // blank line.
        if (!lines.empty() && !trimBlanks(lines.back().text).isEmpty())
            lines.push_back(Line{});
        // New lines go through parseLine so that their kind and name are set and later lookups
        // find them.
        lines.push_back(parseLine('[' + section.toUtf8() + ']'));
        lines.push_back(parseLine(key.toUtf8() + '=' + encoded));
        return;
    }
    if (const auto at = findKey(*header, key)) {
        // Kind and name stay valid because the key itself does not change. Blanks around it go: `
        // Foo = 1` becomes `Foo=2`.
        Line &line = lines[*at];
        // The key keeps its spelling in the file.
        line.text = trimBlanks(QByteArrayView(line.text).first(line.text.indexOf('='))).toByteArray() + '='
            + encoded;
        return;
    }
    // The new key goes right after the section's last key, or under the header when there is none,
    // so blank lines and comments before the next section stay below it. With `[A]`, `x=1`, a
    // blank line and `[B]` at 0 to 3, it is inserted at 2.
    size_t insertAt = *header + 1;
    for (size_t i = *header + 1; i < lines.size() && lines[i].kind != LineKind::Section; ++i)
        if (lines[i].kind == LineKind::Key)
            insertAt = i + 1;
    lines.insert(lines.begin() + std::ptrdiff_t(insertAt), parseLine(key.toUtf8() + '=' + encoded));
}

void IniFile::writeInteger(QStringView section, QStringView key, int32_t value)
{
    // "0x50" stays as it is while the value is 80.
    if (const auto current = this->value(section, key); current && StrToInt32(*current) == value)
        return;
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(QStringView section, QStringView key, bool value)
{
    // Any integer but 0 is true: "2" stays as it is while the value is true.
    if (const auto current = this->value(section, key)) {
        const std::optional<int32_t> number = StrToInt32(*current);
        // Without a number there is no truth value to keep, and the text is overwritten with 1 or
        // 0.
        if (number && (*number != 0) == value)
            return;
    }
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
