#include "intake/fileinfo.h"

#include "core/posixfile.h"

#include <QFile>
#include <QLocale>

#include <sys/stat.h>

#include <charconv>
#include <cstring>

void GetFileInfo(const QString &path, TFileInfo &info)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    info.Size = StatPath(name, st) ? uint64_t(st.st_size) : 0;
    info.SizeText = FormatFileSize(info.Size);
}

QString FormatFileSize(uint64_t size)
{
    constexpr uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    if (size < KiB) {
        // The commonest case, made in one allocation.
        char text[8];
        const auto end = std::to_chars(text, text + sizeof text - 2, size).ptr;
        std::memcpy(end, " B", 2);
        return QString::fromLatin1(text, end + 2 - text);
    }

    uint64_t divisor;
    const char *unit;
    if (size < MiB) {
        divisor = KiB;
        unit = " KiB";
    } else if (size < GiB) {
        divisor = MiB;
        unit = " MiB";
    } else {
        divisor = GiB;
        unit = " GiB";
    }
    // Hundredths, rounded half up, in exact integer arithmetic.
    const unsigned __int128 hundredths = (static_cast<unsigned __int128>(size) * 100 + divisor / 2) / divisor;
    const auto whole = uint64_t(hundredths / 100);
    const auto fraction = unsigned(hundredths % 100);

    QString text = QString::number(whole);
    if (fraction != 0) {
        QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        if (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLocale().decimalPoint() + digits;
    }
    return text + QLatin1String(unit);
}
