// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>

// A text kept in as few bytes as it needs: one byte per character when all
// of them are Latin-1, as paths, addresses and times nearly always are, two
// otherwise, behind a single pointer. The queue and the history keep their
// rows' texts this way, so that a list of 100,000 rows holds less than half
// of what QStrings would. A copy copies the characters; the texts are
// written once and read many times, on one thread at a time. Both ways
// between a QString and a CompactText copy the characters, so neither is
// implicit: a call site shows where it pays for one.
class CompactText
{
public:
    CompactText() noexcept = default;
    explicit CompactText(QStringView text);
    explicit CompactText(const QString &text) : CompactText(QStringView(text)) {}
    explicit CompactText(QLatin1StringView text);
    explicit CompactText(const char *utf8) : CompactText(QString::fromUtf8(utf8)) {}
    CompactText(const CompactText &other);
    CompactText(CompactText &&other) noexcept : block(other.block) { other.block = nullptr; }
    CompactText &operator=(const CompactText &other);
    CompactText &operator=(CompactText &&other) noexcept;
    ~CompactText();

    qsizetype size() const noexcept;
    bool isEmpty() const noexcept { return block == nullptr; }
    // The characters where they are, in whichever width they are kept.
    QAnyStringView view() const noexcept;
    QString toString() const { return view().toString(); }

    friend bool operator==(const CompactText &a, const CompactText &b) noexcept
    {
        return QAnyStringView::equal(a.view(), b.view());
    }
    friend bool operator==(const CompactText &a, const QString &b) noexcept
    {
        return QAnyStringView::equal(a.view(), b);
    }
    friend bool operator==(const CompactText &a, QStringView b) noexcept
    {
        return QAnyStringView::equal(a.view(), b);
    }
    friend bool operator==(const CompactText &a, QLatin1StringView b) noexcept
    {
        return QAnyStringView::equal(a.view(), b);
    }

private:
    // A header of the length, with the top bit set for two bytes per
    // character, followed by the characters; null for an empty text.
    char *block = nullptr;
};

// The text as UTF-16: where it is when it is kept so, else widened into the
// buffer, whose memory a loop over many texts reuses.
QStringView Utf16Of(QAnyStringView text, QString &buffer);
