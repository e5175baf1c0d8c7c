// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/commandline.h"

#include "core/format.h"
#include "core/programfolder.h"
#include "core/translate.h"

#include <QCommandLineParser>

#include <algorithm>
#include <vector>

namespace {

const QString ProgramName = QStringLiteral("parcelo-uploader");

// Where the descriptions begin, and how wide the help may run.
constexpr qsizetype DescriptionColumn = 17;
constexpr qsizetype LineWidth = 79;

// The toolkit's own options that take a value, and those that do not: the
// ones QApplication takes out of its arguments (X11's among them).
const QStringList ToolkitValueOptions = {
    QStringLiteral("platform"),     QStringLiteral("platformtheme"), QStringLiteral("platformpluginpath"),
    QStringLiteral("plugin"),       QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),  QStringLiteral("geometry"),      QStringLiteral("title"),
    QStringLiteral("icon"),         QStringLiteral("display"),       QStringLiteral("name"),
    QStringLiteral("visual"),       QStringLiteral("session"),       QStringLiteral("style"),
    QStringLiteral("stylesheet"),
};
const QStringList ToolkitFlagOptions = {
    QStringLiteral("reverse"),
    QStringLiteral("nograb"),
    QStringLiteral("dograb"),
    QStringLiteral("widgetcount"),
};

struct OwnOption
{
    QStringList names;
    SourceText description;
};

// The program's own options, in the order the help lists them.
const std::vector<OwnOption> &ownOptions()
{
    static const std::vector<OwnOption> options = {
        {{QStringLiteral("send")}, TrNoop("Odeslat soubory a adresáře bez okna (viz výše).")},
        {{QStringLiteral("json")},
         TrNoop("S --send: za každý soubor jeden řádek JSON s klíči path, result (sent, failed nebo stopped), url, "
                "bytes, seconds a reason.")},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         TrNoop("S --send: nevypisovat průběh přenosu na standardní chybový výstup.")},
        {{QStringLiteral("h"), QStringLiteral("help")}, TrNoop("Vypsat tuto nápovědu.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, TrNoop("Vypsat název a verzi programu.")},
    };
    return options;
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString joinedNames(const QStringList &names)
{
    QStringList shown;
    for (const QString &name : names)
        shown.append(dashed(name));
    return shown.join(QStringLiteral(", "));
}

// The text broken into lines no wider than the help, the first line after
// the lead and the others indented to the same column.
QString wrapped(const QString &lead, const QString &text, qsizetype column)
{
    QString out = lead;
    if (out.size() < column)
        out += QString(column - out.size(), QLatin1Char(' '));
    else if (!out.isEmpty())
        out += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
    qsizetype lineLength = column;
    bool first = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!first && lineLength + 1 + word.size() > LineWidth) {
            out += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
            lineLength = column;
            first = true;
        }
        if (!first) {
            out += QLatin1Char(' ');
            ++lineLength;
        }
        out += word;
        lineLength += word.size();
        first = false;
    }
    return out + QLatin1Char('\n');
}

QString paragraph(const QString &text)
{
    return wrapped(QString(), text, 0);
}

// The parser that knows every option, the toolkit's included.
void defineOptions(QCommandLineParser &parser)
{
    // "-reverse" is the option "reverse", as the toolkit reads it, not "-r -e -v ...".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OwnOption &option : ownOptions())
        parser.addOption(QCommandLineOption(option.names));
    for (const QString &name : ToolkitValueOptions)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString &name : ToolkitFlagOptions)
        parser.addOption(QCommandLineOption(name));
}

} // namespace

CommandLine CommandLine::Parse(const QStringList &arguments)
{
    CommandLine line;
    line.Arguments = arguments;
    line.Toolkit.append(arguments.value(0, ProgramName));

    QCommandLineParser parser;
    defineOptions(parser);
    if (!parser.parse(arguments)) {
        line.Mode_ = Mode::UsageError;
        line.Problem_ = Problem::Parser;
        return line;
    }
    line.Paths = parser.positionalArguments();
    line.Json = parser.isSet(QStringLiteral("json"));
    line.Quiet = parser.isSet(QStringLiteral("quiet"));
    for (const QString &name : ToolkitValueOptions)
        for (const QString &value : parser.values(name))
            line.Toolkit << QLatin1Char('-') + name << value;
    for (const QString &name : ToolkitFlagOptions)
        if (parser.isSet(name))
            line.Toolkit << QLatin1Char('-') + name;

    if (parser.isSet(QStringLiteral("help"))) {
        line.Mode_ = Mode::Help;
    } else if (parser.isSet(QStringLiteral("version"))) {
        line.Mode_ = Mode::Version;
    } else if (parser.isSet(QStringLiteral("send"))) {
        // An empty name (a script's empty "$FILE") names nothing: with no
        // other, a run would end as if all had been sent.
        const bool nothingNamed =
            std::all_of(line.Paths.cbegin(), line.Paths.cend(), [](const QString &path) { return path.isEmpty(); });
        line.Mode_ = nothingNamed ? Mode::UsageError : Mode::Send;
        if (nothingNamed)
            line.Problem_ = Problem::SendWithoutPaths;
    } else if (line.Json || line.Quiet) {
        line.Mode_ = Mode::UsageError;
        line.Problem_ = Problem::OptionWithoutSend;
        line.OffendingOption = line.Json ? QStringLiteral("--json") : QStringLiteral("--quiet");
    }
    return line;
}

QString CommandLine::UsageErrorText() const
{
    QString problem;
    switch (Problem_) {
    case Problem::None:
        break;
    case Problem::Parser: {
        // Parsed again, so that the toolkit's own texts come in the language
        // now in force.
        QCommandLineParser parser;
        defineOptions(parser);
        parser.parse(Arguments);
        problem = parser.errorText();
        break;
    }
    case Problem::OptionWithoutSend:
        problem = Format(Tr("Volba %s platí jen spolu s --send."), {OffendingOption});
        break;
    case Problem::SendWithoutPaths:
        problem = Tr("Volba --send potřebuje alespoň jeden soubor nebo adresář.");
        break;
    }
    return ProgramName + QStringLiteral(": ") + problem + QLatin1Char('\n')
           + Format(Tr("Nápovědu vypíše %s --help."), {ProgramName}) + QLatin1Char('\n');
}

QString CommandLine::HelpText()
{
    const QString indent = QStringLiteral("  ");
    QString text = Tr("Použití:") + QLatin1Char('\n');
    text += indent + Format(Tr("%s [--] [SOUBOR|ADRESÁŘ]..."), {ProgramName}) + QLatin1Char('\n');
    text += indent + Format(Tr("%s --send [--json] [--quiet] [--] CESTA..."), {ProgramName}) + QLatin1Char('\n');
    text += indent + ProgramName + QStringLiteral(" --help | --version\n\n");
    text += paragraph(Tr("Bez volby --send otevře okno a nabídne přidání souborů do fronty; pokud už okno běží se "
                         "stejnou složkou programu, předá mu je."));
    text += QLatin1Char('\n');
    text += paragraph(Tr("S volbou --send odešle soubory bez okna, jeden po druhém, s přihlášením, proxy a omezením "
                         "rychlosti z nastavení programu; adresáře projde jako při přidávání do fronty. Za každý "
                         "odeslaný soubor vypíše na standardní výstup řádek ADRESA, tabulátor, CESTA. Nic se "
                         "neptá a žádné okno neotevře."));
    text += QLatin1Char('\n') + Tr("Volby:") + QLatin1Char('\n');
    for (const OwnOption &option : ownOptions())
        text += wrapped(indent + joinedNames(option.names), option.description.translated(), DescriptionColumn);
    text += wrapped(indent + QStringLiteral("--"), Tr("Vše, co následuje, jsou soubory, i když začínají pomlčkou."),
                    DescriptionColumn);

    text += QLatin1Char('\n') + Tr("Návratové kódy s --send:") + QLatin1Char('\n');
    const std::pair<const char *, QString> statuses[] = {
        {"0", Tr("všechny soubory byly odeslány")},
        {"1", Tr("některý soubor se nepodařilo odeslat nebo neexistuje")},
        {"2", Tr("chybný příkazový řádek")},
        {"3", Tr("nejsou uloženy přihlašovací údaje: zadejte je jednou v dialogu Nastavení v okně programu")},
        {"4", Tr("služba přihlášení odmítla")},
        {"130, 143", Tr("přerušeno signálem SIGINT (Ctrl+C) nebo SIGTERM")},
    };
    for (const auto &[status, meaning] : statuses)
        text += wrapped(indent + QLatin1String(status), meaning, DescriptionColumn);

    text += QLatin1Char('\n')
            + paragraph(Format(Tr("Nastavení, historie a protokol jsou ve složce programu %s."), {ProgramFolder()}));
    return text;
}
