// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/languageswitch.h"

#include "core/motranslator.h"
#include "core/programfolder.h"
#include "core/sharedtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

#include <memory>

namespace {

std::unique_ptr<QTranslator> programTranslator;
std::unique_ptr<QTranslator> qtTranslator;
SharedText languageInForce;

// The language of the texts written into the program.
const QString SourceLanguage = QStringLiteral("cs");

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

QString effectiveCode(const QString &code, const QStringList &localeFolders)
{
    return code.isEmpty() ? SystemLanguageCode(localeFolders) : code;
}

// A language name from the environment without its encoding and modifier.
QString plainLanguage(QString value)
{
    value = value.section(QLatin1Char('.'), 0, 0); // encoding
    return value.section(QLatin1Char('@'), 0, 0); // modifier
}

CatalogueFile catalogueFor(const QString &code, const QStringList &localeFolders)
{
    QStringList candidates;
    if (isPlainCode(code))
        candidates << code;
    // The first two letters alone are a folder name of their own, checked as such.
    if (code.size() > 2 && isPlainCode(code.left(2)))
        candidates << code.left(2);
    for (const QString &candidate : std::as_const(candidates))
        for (const QString &folder : localeFolders) {
            const QString path = folder + QLatin1Char('/') + candidate + QStringLiteral("/LC_MESSAGES/default.mo");
            if (QFileInfo(path).isFile())
                return {path, candidate};
        }
    return {};
}

void replaceTranslator(std::unique_ptr<QTranslator> &slot, std::unique_ptr<QTranslator> next)
{
    if (slot)
        QCoreApplication::removeTranslator(slot.get());
    slot = std::move(next);
    if (slot)
        QCoreApplication::installTranslator(slot.get());
}

} // namespace

QString SystemLanguageCode(const QStringList &localeFolders)
{
    // A list, the first language with texts winning: "fr:en" is English
    // where there are no French texts.
    const QStringList wanted = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &entry : wanted) {
        const QString code = plainLanguage(entry);
        if (code == SourceLanguage || code.startsWith(SourceLanguage + QLatin1Char('_'))
            || !catalogueFor(code, localeFolders).path.isEmpty())
            return code;
    }
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = plainLanguage(qEnvironmentVariable(variable));
        if (value == QLatin1String("C") || value == QLatin1String("POSIX"))
            return {};
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString SystemLanguageCode()
{
    return SystemLanguageCode(LocaleFolders());
}

QString LanguageInForce()
{
    const QString code = languageInForce.get();
    return code.isEmpty() ? SourceLanguage : code;
}

CatalogueFile FindCatalogue(const QString &requested, const QStringList &localeFolders)
{
    return catalogueFor(effectiveCode(requested, localeFolders), localeFolders);
}

QString CatalogueFileFor(const QString &code)
{
    return FindCatalogue(code, LocaleFolders()).path;
}

void SwitchLanguage(const QString &requested)
{
    std::unique_ptr<QTranslator> program;
    QString shownLanguage = SourceLanguage;
    if (const CatalogueFile file = FindCatalogue(requested, LocaleFolders()); !file.path.isEmpty()) {
        // A malformed catalogue counts as missing.
        if (auto catalogue = MoCatalogue::load(file.path)) {
            program = std::make_unique<MoTranslator>(std::move(*catalogue));
            shownLanguage = file.language;
        }
    }

    // Qt's own texts in the language the program's texts are shown in, so a
    // code without a catalogue does not mix Czech texts with another
    // language's buttons.
    auto qt = std::make_unique<QTranslator>();
    if (!qt->load(QLocale(shownLanguage), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qt.reset();

    // Numbers too (decimal marks, digit groups; Qt's own texts that ask
    // the default locale, as the file dialog's types): the system's regional
    // form where it is of the language shown, else the language's own.
    const QLocale system = QLocale::system();
    const QLocale shown(shownLanguage);
    QLocale::setDefault(system.language() == shown.language() ? system : shown);

    replaceTranslator(programTranslator, std::move(program));
    replaceTranslator(qtTranslator, std::move(qt));
    languageInForce.set(shownLanguage);
}

QList<QStringList> TextsInEveryLanguage(const QList<const char *> &czechSources, const QStringList &localeFolders)
{
    QList<QStringList> texts;
    for (const char *source : czechSources)
        texts.append({QString::fromUtf8(source)});
    for (const QString &folder : localeFolders) {
        const QDir locale(folder);
        for (const QString &code : locale.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!isPlainCode(code))
                continue;
            const auto catalogue = MoCatalogue::load(locale.filePath(code + QStringLiteral("/LC_MESSAGES/default.mo")));
            if (!catalogue)
                continue;
            for (qsizetype i = 0; i < czechSources.size(); ++i) {
                const QString translated = catalogue->lookup(czechSources[i]);
                if (!translated.isEmpty() && !texts[i].contains(translated))
                    texts[i].append(translated);
            }
        }
    }
    return texts;
}
