// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/systemerror.h"

#include "core/format.h"
#include "core/languageswitch.h"
#include "core/localecharset.h"
#include "core/translate.h"

#include <QHash>

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace {

// The usual country of a language, for a locale name to try.
QByteArray usualCountry(const QByteArray &language)
{
    if (language == "cs")
        return "CZ";
    if (language == "sk")
        return "SK";
    if (language == "en")
        return "US";
    return language.toUpper();
}

// The locales made for the languages asked for, kept for the run.
class MadeLocales
{
public:
    MadeLocales() = default;
    MadeLocales(const MadeLocales &) = delete;
    MadeLocales &operator=(const MadeLocales &) = delete;
    ~MadeLocales()
    {
        for (const locale_t locale : std::as_const(made))
            if (locale)
                ::freelocale(locale);
    }

    std::mutex mutex;
    QHash<QByteArray, locale_t> made;
};

// A locale whose messages are in the language, made once and kept for the
// run; null when the system has none.
locale_t messagesLocale(const QByteArray &language)
{
    static MadeLocales locales;
    const std::lock_guard<std::mutex> hold(locales.mutex);
    QHash<QByteArray, locale_t> &made = locales.made;
    if (const auto it = made.constFind(language); it != made.constEnd())
        return it.value();

    // The user's own locale first where it is of that language, in UTF-8
    // before its own character set, then the language's usual one.
    QList<QByteArray> names;
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = std::getenv(variable);
        if (value.isEmpty())
            continue;
        if (value.startsWith(language) && (value.size() == language.size() || value[language.size()] == '_')) {
            QByteArray territory = value;
            for (const char mark : {'.', '@'})
                if (const qsizetype at = territory.indexOf(mark); at >= 0)
                    territory.truncate(at);
            names << territory + ".UTF-8" << value;
        }
        break;
    }
    names << language + '_' + usualCountry(language) + ".UTF-8";
    locale_t locale = nullptr;
    for (const QByteArray &name : std::as_const(names))
        if ((locale = ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, name.constData(), locale_t(nullptr))))
            break;
    made.insert(language, locale);
    return locale;
}

locale_t plainLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// The C library takes the language from LANGUAGE before the locale's own,
// unless the locale is C: where the list begins with another language, the
// text would come in that one.
bool languageListAgrees(const QByteArray &language)
{
    const QByteArray list = std::getenv("LANGUAGE");
    if (list.isEmpty())
        return true;
    const qsizetype colon = list.indexOf(':');
    const QByteArray first = (colon < 0 ? list : list.left(colon)).left(2);
    return first.isEmpty() || first == language;
}

} // namespace

QString SystemErrorText(int errorNumber)
{
    const locale_t c = plainLocale();
    const QString english = c ? QString::fromUtf8(::strerror_l(errorNumber, c)) : QString::fromUtf8(std::strerror(errorNumber));
    const QByteArray language = LanguageInForce().left(2).toLatin1();
    if (language == "en")
        return english;
    if (languageListAgrees(language)) {
        if (const locale_t locale = messagesLocale(language)) {
            const QString translated = FromCharset(::strerror_l(errorNumber, locale), ::nl_langinfo_l(CODESET, locale));
            if (!translated.isEmpty() && translated != english)
                return translated;
        }
    }
    return Format(Tr("„%s“"), {english});
}
