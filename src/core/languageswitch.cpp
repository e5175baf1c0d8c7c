#include "core/languageswitch.h"

#include "core/motranslator.h"
#include "core/programfolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

#include <memory>

namespace {

std::unique_ptr<QTranslator> programTranslator;
std::unique_ptr<QTranslator> qtTranslator;

// Codes name folders: nothing but letters, digits, "_" and "-" may reach a path.
bool isPlainCode(const QString &code)
{
    if (code.isEmpty() || code.size() > 32)
        return false;
    for (QChar c : code)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    return true;
}

QString effectiveCode(const QString &code)
{
    return code.isEmpty() ? SystemLanguageCode() : code;
}

} // namespace

QString SystemLanguageCode()
{
    for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        value = value.section(QLatin1Char(':'), 0, 0);      // LANGUAGE is a list
        value = value.section(QLatin1Char('.'), 0, 0);      // encoding
        value = value.section(QLatin1Char('@'), 0, 0);      // modifier
        if (value == QLatin1String("C") || value == QLatin1String("POSIX"))
            return {};
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString CatalogueFileFor(const QString &requested)
{
    const QString code = effectiveCode(requested);
    QStringList candidates;
    if (isPlainCode(code))
        candidates << code;
    if (isPlainCode(code.left(2)) && code.size() > 2)
        candidates << code.left(2);
    for (const QString &candidate : std::as_const(candidates))
        for (const QString &folder : LocaleFolders()) {
            const QString path = folder + QLatin1Char('/') + candidate + QStringLiteral("/LC_MESSAGES/default.mo");
            if (QFileInfo(path).isFile())
                return path;
        }
    return {};
}

void SwitchLanguage(const QString &requested)
{
    if (programTranslator)
        QCoreApplication::removeTranslator(programTranslator.get());
    if (qtTranslator)
        QCoreApplication::removeTranslator(qtTranslator.get());
    programTranslator.reset();
    qtTranslator.reset();

    const QString code = effectiveCode(requested);
    if (const QString file = CatalogueFileFor(requested); !file.isEmpty()) {
        if (auto catalogue = TMoCatalogue::load(file)) {
            programTranslator = std::make_unique<TMoTranslator>(std::move(*catalogue));
            QCoreApplication::installTranslator(programTranslator.get());
        }
    }
    // Message-box buttons and file dialogs in the same language.
    if (isPlainCode(code)) {
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            qtTranslator = std::move(qt);
            QCoreApplication::installTranslator(qtTranslator.get());
        }
    }
}
