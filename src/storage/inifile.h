// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/writeerror.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// An INI file read and written the way the classic profile-file functions
// treat one, so that files written by earlier versions stay readable:
//
// - "[name]" lines open sections; sections and keys match without regard to
//   letter case; the first section and the first key of a name win;
// - "key=value": the key is the trimmed text before the first "=", the value
//   the text after it with surrounding blanks and one pair of matching
//   quotes removed; a value that would lose anything that way is written
//   inside double quotes;
// - every line the program does not change (other sections and keys,
//   comments, blank lines, bytes that are no valid UTF-8, a key before any
//   section) is written back as it was, in its place; writing a key the
//   value it already has changes nothing;
// - LF and CR LF are read, CR LF is written; a file in which nothing
//   changed is not written at all;
// - a value is UTF-8, or Windows-1250 in files of older versions
//   (core/storedtext.h); new values are written in UTF-8.
//
// One thread at a time: it holds the file's lines and nothing shared.
class IniFile
{
public:
    IniFile() = default;

    static IniFile fromBytes(const QByteArray &data);
    QByteArray toBytes() const;

    // A missing file reads as an empty one; nothing when the file exists but
    // cannot be read.
    static std::optional<IniFile> read(const QString &path);
    // Replaces the file as a whole, unless it was read from the file and
    // nothing has changed since; "Unable to write to %s" when it cannot.
    [[nodiscard]] WriteError save(const QString &path) const;

    std::optional<QString> value(QStringView section, QStringView key) const;
    QString readString(QStringView section, QStringView key, const QString &fallback) const;
    // Decimal, "$" or "0x" hexadecimal; anything else gives the fallback.
    int32_t readInteger(QStringView section, QStringView key, int32_t fallback) const;
    // An integer, non-zero meaning true.
    bool readBool(QStringView section, QStringView key, bool fallback) const;

    // Replaces the key's first line, or adds the key at the end of its
    // section, or the section at the end of the file.
    void writeString(QStringView section, QStringView key, const QString &value);
    void writeInteger(QStringView section, QStringView key, int32_t value);
    void writeBool(QStringView section, QStringView key, bool value);

private:
    enum class LineKind { Other, Section, Key };
    struct Line
    {
        QByteArray text; // as in the file, without its line end
        LineKind kind = LineKind::Other;
        QString name; // the section's or the key's name
    };

    static Line parseLine(QByteArray text);
    std::optional<size_t> findSection(QStringView section) const;
    std::optional<size_t> findKey(size_t header, QStringView key) const;

    std::vector<Line> lines;
    bool byteOrderMark = false;
    bool fromFile = false;
    QByteArray asRead; // toBytes() of what was read
};
