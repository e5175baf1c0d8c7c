// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/commandline.h"

#include "core/filepath.h"
#include "core/format.h"
#include "core/programfolder.h"
#include "core/translate.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Turns the words of a command line into one mode with its options and paths, or into one usage
// error, and writes the text of that error and of the help. A single table of the program's own
// options serves both the parser's look-ups and the help. Parsing takes two passes: the first
// sorts the words into own options, words for the toolkit and paths, the second checks which
// options go together, so an option may stand before or after the form it belongs to. The first
// problem found ends the parsing.
const QString ProgramName = QStringLiteral("parcelo-uploader");

// Where the descriptions begin, and how wide the help may run.
constexpr qsizetype DescriptionColumn = 24;
// The line break is not counted. With descriptions starting at column 24, 55 characters are left
// for them on each line.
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
// Both lists hold the names without dashes, because takeLong cuts the dashes off before it
// compares. A name that is in neither list nor in the program's own table is refused as unknown,
// not passed on to the toolkit.
const QStringList ToolkitFlagOptions = {
    QStringLiteral("reverse"),
    QStringLiteral("nograb"),
    QStringLiteral("dograb"),
    QStringLiteral("widgetcount"),
};

// Identifies an option whatever its spelling: the checks in Parse compare these values, so -q,
// -quiet and --quiet count as the same option.
enum class Own { Send, FilesFrom, Null, Json, DryRun, Quiet, Verbose, Login, Logout, Help, Version };

// One row of the option table. The value name matters beyond the help: an option that has one must
// be given a value, and the loop over one-letter options refuses it.
struct OwnOption
{
    Own id;
    QString longName;
    QChar shortName; // null when it has none
    const char *valueName; // a TrNoop text; null for a switch
    SourceText description;
};

// The program's own options, in the order the help lists them.
const std::vector<OwnOption> &ownOptions()
{
    // Built at the first call and constant from then on, so the pointers that the look-ups below
    // return stay valid for the rest of the run.
    static const std::vector<OwnOption> options = {
        {Own::Send, QStringLiteral("send"), {}, nullptr, TrNoop("Odeslat soubory a adresáře bez okna (viz výše).")},
        {Own::FilesFrom, QStringLiteral("files-from"), {}, TrNoop("SOUBOR").source(),
         TrNoop("S --send: odeslat také soubory a adresáře, jejichž názvy jsou v SOUBORU, jeden na řádek (- je "
                "standardní vstup).")},
        {Own::Null, QStringLiteral("null"), QLatin1Char('0'), nullptr,
         TrNoop("S --files-from: názvy jsou oddělené znakem NUL (jako z find -print0), ne konci řádků.")},
        {Own::Json, QStringLiteral("json"), {}, nullptr,
         TrNoop("S --send: za každý soubor jeden řádek JSON s klíči path, result (sent, failed nebo stopped), url, "
                "bytes, seconds a reason.")},
        {Own::DryRun, QStringLiteral("dry-run"), {}, nullptr,
         TrNoop("S --send: nic neodeslat, jen vypsat, co by bylo odesláno, s velikostmi.")},
        {Own::Quiet, QStringLiteral("quiet"), QLatin1Char('q'), nullptr,
         TrNoop("S --send: nevypisovat průběh přenosu na standardní chybový výstup.")},
        {Own::Verbose, QStringLiteral("verbose"), QLatin1Char('v'), nullptr,
         TrNoop("S --send nebo --login: vypisovat na standardní chybový výstup požadavky na službu a stavové řádky "
                "jejích odpovědí (hesla skrytá).")},
        {Own::Login, QStringLiteral("login"), {}, TrNoop("JMÉNO").source(),
         TrNoop("Uložit přihlášení pro složku programu: heslo se načte z terminálu bez zobrazení, jinak jeden řádek "
                "ze standardního vstupu, a ověří se u služby.")},
        {Own::Logout, QStringLiteral("logout"), {}, nullptr, TrNoop("Odstranit uložené přihlášení.")},
        {Own::Help, QStringLiteral("help"), QLatin1Char('h'), nullptr, TrNoop("Vypsat tuto nápovědu.")},
        {Own::Version, QStringLiteral("version"), QLatin1Char('V'), nullptr, TrNoop("Vypsat název a verzi programu.")},
    };
    return options;
}

// Compares whole names and case; there are no abbreviations. "ver" finds nothing, though both
// "verbose" and "version" begin with it.
const OwnOption *ownByLongName(QStringView name)
{
    for (const OwnOption &option : ownOptions())
        if (option.longName == name)
            return &option;
    return nullptr;
}

const OwnOption *ownByShortName(QChar name)
{
    // Options without a letter hold a null character. Without the first test, a null character on
    // the line would match the first of them, which is --send. Case counts: -v is verbose, -V is
    // version.
    for (const OwnOption &option : ownOptions())
        if (!option.shortName.isNull() && option.shortName == name)
            return &option;
    return nullptr;
}

// The option's names as the help shows them: "-q, --quiet", "--login JMÉNO".
QString helpNames(const OwnOption &option)
{
    QString names;
    if (!option.shortName.isNull())
        names = QLatin1Char('-') + option.shortName + QStringLiteral(", ");
    names += QStringLiteral("--") + option.longName;
    // Looked up here and not when the table is built: the table is made once and would keep the
    // language of that moment.
    if (option.valueName)
        names += QLatin1Char(' ') + TranslateDetail::lookup(option.valueName);
    return names;
}

// The text broken into lines no wider than the help, the first line after
// the lead and the others indented to the same column.
QString wrapped(const QString &lead, const QString &text, qsizetype column)
{
    // A lead shorter than the column is padded up to it; one that reaches the column keeps a line
    // of its own and the text starts below. An empty lead with column 0 adds nothing, which is
    // what paragraph() relies on.
    QString out = lead;
    if (out.size() < column)
        out += QString(column - out.size(), QLatin1Char(' '));
    else if (!out.isEmpty())
        out += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
    qsizetype lineLength = column;
    bool first = true;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word. On a line of 70 characters a word of 8 still fits
        // (70 + 1 + 8 = 79), one of 9 starts a new line. A word is never broken: as the first on
        // its line it is written whole, even if it runs past the width.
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

// An option met on the line: which, and how it was typed.
struct Given
{
    Own id;
    // With the dashes used and without the value, for the error texts: "-login=x" is kept as
    // "-login", and "-qv" becomes two entries, "-q" and "-v".
    QString typed;
};

} // namespace

// What the two words hold depends on the problem. For Conflict they are the two options in the
// order typed; for ArgumentWithLogin the first is the file and the second the option. Callers
// return right after this, so a later check cannot replace the problem.
void CommandLine::fail(Problem problem, const QString &offending, const QString &other)
{
    Mode_ = Mode::UsageError;
    Problem_ = problem;
    Offending = offending;
    Other = other;
}

CommandLine CommandLine::Parse(const QStringList &arguments)
{
    CommandLine line;
    // The toolkit's list starts with the program's own word, as an argv does. An empty argument
    // list gets ProgramName there, and the loop below, starting at 1, then has nothing to read.
    line.Toolkit.append(arguments.value(0, ProgramName));
    std::vector<Given> given;
    bool filesOnly = false;

    // A long option, own or the toolkit's, with its value taken from after
    // "=" or from the next word. False once the line is found wrong.
    qsizetype i = 1;
    const auto takeLong = [&](const QString &word, qsizetype dashes) -> bool {
        const QString body = word.mid(dashes);
        const qsizetype equals = body.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? body : body.left(equals);
        const QString typed = word.left(dashes) + name;
        // Tells a missing value from an empty one. "--login=" has a value here, an empty one, so
        // it does not swallow the next word; the check of the login name further down refuses it.
        std::optional<QString> value;
        if (equals >= 0)
            value = body.mid(equals + 1);
        const OwnOption *own = ownByLongName(name);
        const bool toolkitValue = ToolkitValueOptions.contains(name);
        const bool takesValue = own ? own->valueName != nullptr : toolkitValue;
        if (!own && !toolkitValue && !ToolkitFlagOptions.contains(name)) {
            // Only the name is reported: "--foo=bar" is shown as "--foo".
            line.fail(Problem::UnknownOption, equals < 0 ? word : typed);
            return false;
        }
        if (!takesValue && value) {
            line.fail(Problem::UnexpectedValue, typed);
            return false;
        }
        if (takesValue && !value) {
            if (i + 1 >= arguments.size()) {
                line.fail(Problem::MissingValue, typed);
                return false;
            }
            // Moves the outer loop's index too, so that the value is not read again as a path. The
            // next word is taken whatever it looks like: "--files-from -" gets "-", and "--login
            // --send" makes "--send" the login name.
            value = arguments[++i];
        }
        if (!own) {
            // Brought to one spelling, a single dash and the value as a word of its own:
            // "--platform=xcb" is passed on as "-platform" and "xcb".
            line.Toolkit << QLatin1Char('-') + name;
            if (value)
                line.Toolkit << *value;
            return true;
        }
        given.push_back({own->id, typed});
        // When the option is repeated, the last value stands: "--files-from a --files-from b"
        // leaves only b. The same goes for the login name.
        if (own->id == Own::FilesFrom)
            line.FilesFrom = *value;
        else if (own->id == Own::Login)
            line.LoginName_ = *value;
        return true;
    };

    for (; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        // The size is tested before front(), which must not be called on an empty string. Empty
        // words are kept among the paths, and the checks at the end look past them.
        if (filesOnly || word.size() < 2 || word.front() != QLatin1Char('-')) {
            line.Paths.append(word); // "-" alone is a name too
            continue;
        }
        // Only the first "--" is taken out; a second one is a path, since filesOnly is set by
        // then.
        if (word == QLatin1String("--")) {
            filesOnly = true;
            continue;
        }
        if (word.startsWith(QLatin1String("--"))) {
            if (!takeLong(word, 2))
                return line;
            continue;
        }
        // One dash: a long name as the toolkit writes its options, else short
        // options, one letter each.
        const QString name = word.mid(1).section(QLatin1Char('='), 0, 0);
        // Long names go first, so "-version" is the version option and not a bundle starting with
        // -v. "-qv0" matches no long name and falls through to the letters. Only the part before
        // "=" is compared, so "-quiet=1" gets here too and is refused for its value.
        if ((name.size() > 1 && ownByLongName(name)) || ToolkitValueOptions.contains(name)
            || ToolkitFlagOptions.contains(name)) {
            if (!takeLong(word, 1))
                return line;
            continue;
        }
        for (qsizetype at = 1; at < word.size(); ++at) {
            const OwnOption *own = ownByShortName(word[at]);
            if (!own || own->valueName) {
                // One bad letter refuses the whole word, and the word is reported as typed: "-qx"
                // fails although -q is known, and so does "-q=1", at its "=".
                line.fail(Problem::UnknownOption, word);
                return line;
            }
            given.push_back({own->id, QLatin1Char('-') + word[at]});
        }
    }

    // Gives the first occurrence. The pointer leads into the vector, so nothing may be added to it
    // from here on.
    const auto find = [&given](Own id) -> const Given * {
        const auto it = std::find_if(given.begin(), given.end(), [id](const Given &g) { return g.id == id; });
        return it == given.end() ? nullptr : &*it;
    };
    const auto isSet = [&find](Own id) { return find(id) != nullptr; };
    line.Json = isSet(Own::Json);
    line.Quiet = isSet(Own::Quiet);
    line.Verbose = isSet(Own::Verbose);
    line.DryRun = isSet(Own::DryRun);
    line.NullSeparated = isSet(Own::Null);

    // Help comes before version, and both before the rules on combining options: "--help --json"
    // prints the help. Errors of the first pass still win, as in "--help --nonsense", because they
    // have returned already.
    if (isSet(Own::Help)) {
        line.Mode_ = Mode::Help;
        return line;
    }
    if (isSet(Own::Version)) {
        line.Mode_ = Mode::Version;
        return line;
    }
    // One form at a time.
    const Given *form = nullptr;
    for (const Given &g : given) {
        if (g.id != Own::Send && g.id != Own::Login && g.id != Own::Logout)
            continue;
        // The same form given twice is no conflict. The later one is kept, which fits the login
        // name, where the last value stands as well.
        if (form && form->id != g.id) {
            line.fail(Problem::Conflict, form->typed, g.typed);
            return line;
        }
        form = &g;
    }
    const bool send = form && form->id == Own::Send;
    const bool login = form && form->id == Own::Login;
    for (const Given &g : given) {
        // The options are checked in the order typed, so the first misplaced one is reported. -0
        // without --send is therefore reported here, before the check for its list.
        const bool sendOnly = g.id == Own::Json || g.id == Own::Quiet || g.id == Own::DryRun || g.id == Own::FilesFrom
                              || g.id == Own::Null;
        if (sendOnly && !send) {
            line.fail(Problem::OptionWithoutSend, g.typed);
            return line;
        }
        // Verbose also goes with --login, but not with --logout.
        if (g.id == Own::Verbose && !send && !login) {
            line.fail(Problem::VerboseWithoutForm, g.typed);
            return line;
        }
    }
    // An empty list name counts as none, so "--files-from= -0" is refused here. The look-up cannot
    // give null, because NullSeparated is set only when the option was found.
    if (line.NullSeparated && line.FilesFrom.isEmpty()) {
        line.fail(Problem::NullWithoutList, find(Own::Null)->typed);
        return line;
    }
    // An empty name (a script's empty "$FILE") names nothing.
    const auto named = std::find_if(line.Paths.cbegin(), line.Paths.cend(), [](const QString &p) { return !p.isEmpty(); });
    if (form && !send) {
        // Only a path with some text is refused: --logout followed by an empty word goes through.
        if (named != line.Paths.cend()) {
            line.fail(Problem::ArgumentWithLogin, *named, form->typed);
            return line;
        }
        // Reached by "--login=" and by --login with an empty next word, which both passed takeLong
        // as values.
        if (login && line.LoginName_.isEmpty()) {
            line.fail(Problem::MissingValue, form->typed);
            return line;
        }
        line.Mode_ = login ? Mode::Login : Mode::Logout;
        return line;
    }
    if (send) {
        // With no other name, a run would end as if all had been sent.
        if (named == line.Paths.cend() && line.FilesFrom.isEmpty()) {
            line.fail(Problem::SendWithoutPaths, form->typed);
            return line;
        }
        line.Mode_ = Mode::Send;
    }
    // Without a form nothing above has set the mode, so it is still the one a new CommandLine
    // starts with.
    return line;
}

QString CommandLine::UsageErrorText() const
{
    // The words typed, shown so that a name's control characters and bytes
    // cannot act on the terminal.
    const QString offending = ShownPath(Offending);
    QString problem;
    // Other is put into the texts as it is: the two cases that use it hold the typed name of a
    // recognised option there, not free text.
    switch (Problem_) {
    case Problem::None:
        break;
    case Problem::UnknownOption:
        problem = Format(Tr("Neznámá volba '%s'."), {offending});
        break;
    case Problem::MissingValue:
        problem = Format(Tr("Volba '%s' potřebuje hodnotu."), {offending});
        break;
    case Problem::UnexpectedValue:
        problem = Format(Tr("Volba '%s' nepřijímá hodnotu."), {offending});
        break;
    case Problem::OptionWithoutSend:
        problem = Format(Tr("Volba %s platí jen spolu s --send."), {offending});
        break;
    case Problem::VerboseWithoutForm:
        problem = Format(Tr("Volba %s platí jen spolu s --send nebo --login."), {offending});
        break;
    case Problem::NullWithoutList:
        problem = Format(Tr("Volba %s platí jen spolu s --files-from."), {offending});
        break;
    case Problem::Conflict:
        problem = Format(Tr("Volby %s a %s nelze použít spolu."), {offending, Other});
        break;
    case Problem::ArgumentWithLogin:
        // The words change places here: the option stands in Other and the file in Offending,
        // while the sentence names the option first.
        problem = Format(Tr("Volba %s nebere žádné soubory: '%s'."), {Other, offending});
        break;
    case Problem::SendWithoutPaths:
        problem = Tr("Volba --send potřebuje alespoň jeden soubor nebo adresář.");
        break;
    }
    return ProgramName + QStringLiteral(": ") + problem + QLatin1Char('\n')
           + Format(Tr("Nápovědu vypíše %s --help."), {ProgramName}) + QLatin1Char('\n');
}

// The texts are looked up as the help is put together, so the language has to be switched before
// the call, as RunWithoutWindow does.
QString CommandLine::HelpText()
{
    const QString indent = QStringLiteral("  ");
    QString text = Tr("Použití:") + QLatin1Char('\n');
    text += indent + Format(Tr("%s [--] [SOUBOR|ADRESÁŘ]..."), {ProgramName}) + QLatin1Char('\n');
    text += indent + Format(Tr("%s --send [VOLBY] [--] [CESTA]..."), {ProgramName}) + QLatin1Char('\n');
    text += indent + Format(Tr("%s --login JMÉNO | --logout"), {ProgramName}) + QLatin1Char('\n');
    text += indent + ProgramName + QStringLiteral(" --help | --version\n\n");
    text += paragraph(Tr("Bez volby --send otevře okno a nabídne přidání souborů do fronty; pokud už okno běží se "
                         "stejnou složkou programu, předá mu je."));
    text += QLatin1Char('\n');
    text += paragraph(Tr("S volbou --send odešle soubory bez okna, jeden po druhém, s přihlášením, proxy a omezením "
                         "rychlosti z nastavení programu; adresáře projde jako při přidávání do fronty a každý "
                         "soubor odešle jednou, i když je jmenován víckrát. Za každý odeslaný soubor vypíše na "
                         "standardní výstup řádek ADRESA, tabulátor, CESTA. Nic se neptá a žádné okno neotevře."));
    text += QLatin1Char('\n');
    text += paragraph(Tr("S volbou --login uloží přihlašovací jméno a heslo pro složku programu tak, jak je uloží "
                         "dialog Nastavení (do klíčenky, jinak zapečetěné), a ověří je u služby."));
    text += QLatin1Char('\n') + Tr("Volby:") + QLatin1Char('\n');
    for (const OwnOption &option : ownOptions())
        text += wrapped(indent + helpNames(option), option.description.translated(), DescriptionColumn);
    // Added by hand, since "--" has no row in the table; Parse handles it apart from the options.
    text += wrapped(indent + QStringLiteral("--"), Tr("Vše, co následuje, jsou soubory, i když začínají pomlčkou."),
                    DescriptionColumn);
    text += QLatin1Char('\n') + paragraph(Tr("Krátké volby lze spojit (-qv0); slovo, které je názvem dlouhé volby nebo volby sady "
                         "nástrojů Qt (-help, -reverse, -style), je ta volba."));

    text += QLatin1Char('\n') + Tr("Návratové kódy:") + QLatin1Char('\n');
    // These are words only, tied to no constant: a change to SendCommand::Status or to what
    // RunWithoutWindow returns has to be repeated here. The last row is 128 plus the signal's
    // number: 1, 2 and 15.
    const std::pair<const char *, QString> statuses[] = {
        {"0", Tr("všechno bylo odesláno (s --dry-run: by bylo); s --login: služba přihlášení přijala")},
        {"1", Tr("některý soubor se nepodařilo odeslat, neexistuje nebo není běžný soubor, nebo nebylo co odeslat; "
                 "s --login: služba nebyla k zastižení (přihlášení je přesto uloženo) nebo je nelze uložit")},
        {"2", Tr("chybný příkazový řádek")},
        {"3", Tr("nejsou uloženy přihlašovací údaje: uložte je volbou --login nebo v dialogu Nastavení v okně "
                 "programu")},
        {"4", Tr("služba přihlášení odmítla")},
        {"129, 130, 143", Tr("přerušeno signálem SIGHUP, SIGINT (Ctrl+C) nebo SIGTERM")},
    };
    for (const auto &[status, meaning] : statuses)
        text += wrapped(indent + QLatin1String(status), meaning, DescriptionColumn);

    // The folder goes through ShownPath like the typed words in UsageErrorText, since a path may
    // hold control characters too.
    text += QLatin1Char('\n')
            + paragraph(Format(Tr("Nastavení, historie a protokol jsou ve složce programu %s."),
                               {ShownPath(ProgramFolder())}));
    return text;
}
