// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/languageswitch.h"
#include "core/mocatalogue.h"
#include "core/pluralrule.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// Writes a catalogue the way msgfmt lays it out: header, the two tables of
// (length, offset) pairs sorted by id, then the strings, each NUL-ended.
QByteArray buildMo(std::map<QByteArray, QByteArray> entries, bool bigEndian = false)
{
    // The empty id holds the catalogue's own header, and since the map sorts by bytes it becomes
    // the first entry. entries is a copy, so sample itself stays without it.
    entries.emplace(QByteArray(), QByteArray("Content-Type: text/plain; charset=UTF-8\n"));
    QByteArray out;
    // Appends one 32-bit word in the byte order asked for. The magic 0x950412de becomes de 12 04
    // 95 in a little-endian file and 95 04 12 de in a big-endian one, which lets a reader tell the
    // two apart.
    auto put = [&](uint32_t v) {
        char b[4];
        for (int i = 0; i < 4; ++i)
            b[bigEndian ? 3 - i : i] = char((v >> (8 * i)) & 0xff);
        out.append(b, 4);
    };
    const auto n = uint32_t(entries.size());
    // The header is seven words, 28 bytes, and each table takes 8 bytes an entry. For sample n is
    // 6, header entry included, so the id table starts at 28, the text table at 76 and the strings
    // at 124. The malformed rows below patch words at positions that follow from this.
    const uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    put(0x950412de);
    put(0);
    put(n);
    put(originals);
    put(translations);
    // The last two words are the size and offset of the hash table. Size 0 says there is none, so
    // a reader has to find its ids through the id table.
    put(0);
    put(0);
    QByteArray pool;
    std::vector<std::pair<uint32_t, uint32_t>> ids, texts;
    for (const auto &[id, text] : entries) {
        // The offset is taken before the string joins the pool, and the length leaves out the
        // closing NUL. In sample the empty id sits at 124 with length 0, so the next id,
        // Nepřeloženo, starts at 125 and has 13 bytes.
        ids.emplace_back(uint32_t(id.size()), strings + uint32_t(pool.size()));
        pool += id + '\0';
    }
    // The same walk over the map once more, so text number i belongs to id number i; the format
    // links the two tables by position alone.
    for (const auto &[id, text] : entries) {
        texts.emplace_back(uint32_t(text.size()), strings + uint32_t(pool.size()));
        pool += text + '\0';
    }
    for (auto [len, off] : ids) {
        put(len);
        put(off);
    }
    for (auto [len, off] : texts) {
        put(len);
        put(off);
    }
    return out + pool;
}

void setWord(QByteArray &data, int offset, uint32_t v, bool bigEndian = false)
{
    // Overwrites four bytes in place, so offset + 3 must lie inside data, and bigEndian must match
    // the order data was built in. Writing through operator[] detaches the array, so the copies of
    // good below can be damaged without touching good.
    for (int i = 0; i < 4; ++i)
        data[offset + (bigEndian ? 3 - i : i)] = char((v >> (8 * i)) & 0xff);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // A folder that could not be made shows as a failed open. The file closes on return, which
    // flushes it, so a process started afterwards finds the bytes on disk.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The plural entry has its length spelled out because a QByteArray made from a plain C string
// stops at the first NUL, and here a NUL separates the forms. The text, for one, is 4 + 1 + 5 = 10
// bytes.
const std::map<QByteArray, QByteArray> sample = {
    {"Odpojen", "Disconnected"},
    {"Soubor %s%sneexistuje.%1:sNebude odeslán.", "File %s%sdoes not exist.%1:sIt will not be sent."},
    {QByteArray("soubor\0souborů", 14), QByteArray("file\0files", 10)},
    {"Přenos", "Transfer"},
    {"Nepřeloženo", ""},
};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot whose name ends in _data fills
// the rows with which its namesake is then run. The slots share no members, only the process
// environment; the two tests that depend on the language variables set or unset all four before
// they ask.
class TestMoCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBothByteOrders_data();
    void readsBothByteOrders();
    void readsWhatMsgfmtWrites_data();
    void readsWhatMsgfmtWrites();
    void pluralRules_data();
    void pluralRules();
    void rejectsMalformedPluralRules_data();
    void rejectsMalformedPluralRules();
    void pluralFormsFollowTheCataloguesRule_data();
    void pluralFormsFollowTheCataloguesRule();
    void rejectsMalformedFiles_data();
    void rejectsMalformedFiles();
    void survivesEveryTruncationAndRandomDamage();
    void systemLanguageFromEnvironment_data();
    void systemLanguageFromEnvironment();
    void findsTheCatalogueOfACode_data();
    void findsTheCatalogueOfACode();
};

void TestMoCatalogue::readsBothByteOrders_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("little endian") << false;
    QTest::newRow("big endian") << true;
}

void TestMoCatalogue::readsBothByteOrders()
{
    QFETCH(bool, bigEndian);
    const auto catalogue = MoCatalogue::parse(buildMo(sample, bigEndian));
    QVERIFY(catalogue);
    QCOMPARE(catalogue->lookup("Odpojen"), QStringLiteral("Disconnected"));
    QCOMPARE(catalogue->lookup("Přenos"), QStringLiteral("Transfer"));
    QCOMPARE(catalogue->lookup("Soubor %s%sneexistuje.%1:sNebude odeslán."),
             QStringLiteral("File %s%sdoes not exist.%1:sIt will not be sent."));
    // A plural entry answers for its singular id with its first form.
    QCOMPARE(catalogue->lookup("soubor"), QStringLiteral("file"));
    // Missing and untranslated texts give nothing, so the source is shown.
    QVERIFY(catalogue->lookup("Připojen").isNull());
    // isNull is stricter than isEmpty: an entry that is present but untranslated has to come back
    // as a null string, the same as an id that is missing.
    QVERIFY(catalogue->lookup("Nepřeloženo").isNull());
    // The empty id does exist in the file, as the header entry, yet asking for it must not hand
    // out the header as a translation.
    QVERIFY(catalogue->lookup("").isNull());
}

void TestMoCatalogue::rejectsMalformedFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = buildMo(sample);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only, cut") << good.left(27);
    QByteArray magic = good;
    magic[0] = 'X';
    QTest::newRow("wrong magic") << magic;
    QByteArray revision = good;
    setWord(revision, 4, 0x00020000);
    QTest::newRow("unknown revision") << revision;
    QByteArray huge = good;
    // A count this large upsets 32-bit arithmetic: 0x7fffffff * 8 + 28 wraps round to 20, which
    // would pass for a table end inside the file.
    setWord(huge, 8, 0x7fffffff);
    QTest::newRow("huge count") << huge;
    QByteArray tablePastEnd = good;
    // The text table starts inside the file but finds 4 bytes there instead of the 48 it needs, so
    // checking the start alone would not do.
    setWord(tablePastEnd, 16, uint32_t(good.size()) - 4);
    QTest::newRow("table past the end") << tablePastEnd;
    QByteArray tableInHeader = good;
    setWord(tableInHeader, 12, 4);
    QTest::newRow("table inside the header") << tableInHeader;
    QByteArray overlapping = good;
    // Moved to 36, the text table lies over the id table, which runs from 28 to 76. Both still fit
    // the file, so only comparing the tables with each other can refuse it.
    setWord(overlapping, 16, 28 + 8);
    QTest::newRow("overlapping tables") << overlapping;
    QByteArray stringPastEnd = good;
    setWord(stringPastEnd, 28 + 8, uint32_t(good.size())); // second id's offset
    QTest::newRow("string past the end") << stringPastEnd;
    QByteArray longString = good;
    // A descriptor starts with its length, here the word at 36. Added to the offset 125 in 32
    // bits, 0xfffffff0 wraps to 109, which looks like an end inside the file.
    setWord(longString, 28 + 8, 0xfffffff0); // second id's length wraps past the end
    QTest::newRow("length wraps around") << longString;
    // Cuts the closing NUL and 4 of the 10 bytes of the last text, so its descriptor now reaches
    // past the end.
    QTest::newRow("truncated strings") << good.left(good.size() - 5);
    QByteArray stringInHeader = good;
    // The word at 40 is that id's offset. Its 13 bytes would run from 8 to 21, well inside the
    // file, so a check against the end alone would accept them.
    setWord(stringInHeader, 28 + 8 + 4, 8); // second id inside the header
    QTest::newRow("string inside the header") << stringInHeader;
    QByteArray tableWraps = good;
    setWord(tableWraps, 12, 0xfffffffc);
    QTest::newRow("table offset wraps around") << tableWraps;

    // The same checks for the other byte order.
    const QByteArray big = buildMo(sample, true);
    QTest::newRow("big endian, cut") << big.left(big.size() - 5);
    QByteArray bigHuge = big;
    setWord(bigHuge, 8, 0x7fffffff, true);
    QTest::newRow("big endian, huge count") << bigHuge;
    QByteArray bigPastEnd = big;
    setWord(bigPastEnd, 28 + 8 + 4, uint32_t(big.size()), true);
    QTest::newRow("big endian, string past the end") << bigPastEnd;
    QByteArray bigRevision = big;
    setWord(bigRevision, 4, 0x00020000, true);
    QTest::newRow("big endian, unknown revision") << bigRevision;
}

void TestMoCatalogue::rejectsMalformedFiles()
{
    QFETCH(QByteArray, data);
    QVERIFY(!MoCatalogue::parse(data));
}

void TestMoCatalogue::survivesEveryTruncationAndRandomDamage()
{
    const QByteArray good = buildMo(sample);
    for (int cut = 0; cut < good.size(); ++cut) {
        const auto catalogue = MoCatalogue::parse(good.left(cut));
        // Cutting only the last string's NUL still leaves every string whole.
        if (catalogue)
            QVERIFY2(cut >= good.size() - 1, qPrintable(QString::number(cut)));
    }
    // The fixed seed damages the same bytes on each run, so a failing round can be repeated.
    QRandomGenerator random(20261231);
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = good;
        // One to eight bytes are replaced. A place may be drawn twice or get the value it had, so
        // a round can leave the file readable. The test therefore asks for no particular answer,
        // only that parsing returns and that a catalogue it gives has a plausible size.
        const int flips = 1 + int(random.bounded(8));
        for (int i = 0; i < flips; ++i)
            damaged[int(random.bounded(damaged.size()))] = char(random.bounded(256));
        if (const auto catalogue = MoCatalogue::parse(damaged))
            QVERIFY(catalogue->size() <= damaged.size() / 16); // two descriptors per entry
    }
}

void TestMoCatalogue::systemLanguageFromEnvironment_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");
    QTest::newRow("LANG with encoding") << "" << "" << "sk_SK.UTF-8" << "sk_SK";
    QTest::newRow("LC_ALL wins over LANG") << "" << "en_GB.UTF-8" << "cs_CZ.UTF-8" << "en_GB";
    QTest::newRow("LANGUAGE list wins") << "cs:en" << "en_US.UTF-8" << "" << "cs";
    // As gettext reads the list: the first language the program has texts for.
    QTest::newRow("LANGUAGE list, first without texts") << "fr:en_GB:sk" << "cs_CZ.UTF-8" << "" << "en_GB";
    QTest::newRow("LANGUAGE list, none with texts") << "fr:de" << "" << "sk_SK.UTF-8" << "sk_SK";
    // The test folder has no sr catalogue, yet sr_RS is the answer: whether there are texts
    // decides within the LANGUAGE list, not for the locale variables.
    QTest::newRow("modifier dropped") << "" << "" << "sr_RS@latin" << "sr_RS";
    QTest::newRow("C locale") << "" << "" << "C.UTF-8" << "";
    QTest::newRow("nothing set") << "" << "" << "" << "";
}

void TestMoCatalogue::systemLanguageFromEnvironment()
{
    QFETCH(QString, language);
    QFETCH(QString, lcAll);
    QFETCH(QString, lang);
    QFETCH(QString, expected);
    qputenv("LANGUAGE", language.toUtf8());
    qputenv("LC_ALL", lcAll.toUtf8());
    // gettext reads LC_MESSAGES between LC_ALL and LANG, so a value left from the machine's own
    // environment could decide the rows that are about LANG.
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", lang.toUtf8());
    // Catalogues for English and Slovak; Czech is the program's own.
    QTemporaryDir locale;
    QVERIFY(locale.isValid());
    for (const char *code : {"en", "sk"}) {
        const QString folder = locale.filePath(QLatin1String(code) + QStringLiteral("/LC_MESSAGES"));
        QVERIFY(QDir().mkpath(folder));
        // A catalogue with nothing but the header entry is enough for a language to count as
        // having texts.
        QVERIFY(WriteFileContents(folder + QStringLiteral("/default.mo"), buildMo({})));
    }
    // The code comes back as the environment spells it, not as the folder is named: in fr:en_GB:sk
    // nothing serves fr, the en folder serves en_GB, and the answer is en_GB.
    QCOMPARE(SystemLanguageCode({locale.path()}), expected);
}

void TestMoCatalogue::readsWhatMsgfmtWrites_data()
{
    QTest::addColumn<QString>("endianness");
    QTest::newRow("little endian") << "little";
    QTest::newRow("big endian") << "big";
}

void TestMoCatalogue::readsWhatMsgfmtWrites()
{
    // The real tool's output, hash table and all.
    QFETCH(QString, endianness);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The doubled backslashes leave escapes in the .po file for msgfmt to turn into real bytes,
    // which the look-ups below then use. The entry with a msgctxt is stored under the context, an
    // EOT byte and the id, so the bare Odpojen is not among the ids.
    QVERIFY(writeFile(folder.filePath(QStringLiteral("x.po")),
                      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                      "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n"
                      "msgid \"Přeneseno: %5u%%\"\nmsgstr \"Transferred: %5u%%\"\n\n"
                      "msgid \"soubor\"\nmsgid_plural \"soubory\"\nmsgstr[0] \"file\"\nmsgstr[1] \"files\"\n\n"
                      "msgctxt \"jinde\"\nmsgid \"Odpojen\"\nmsgstr \"elsewhere\"\n\n"
                      "msgid \"Řádky\\r\\nDvě\"\nmsgstr \"Lines\\r\\nTwo\"\n\n"
                      "#, fuzzy\nmsgid \"Připojen\"\nmsgstr \"Connected\"\n"));
    QProcess msgfmt;
    msgfmt.start(QStringLiteral("msgfmt"),
                 {QStringLiteral("--endianness=") + endianness, QStringLiteral("-o"),
                  folder.filePath(QStringLiteral("x.mo")), folder.filePath(QStringLiteral("x.po"))});
    // This fails when msgfmt cannot be started, as on a machine without gettext, or runs longer
    // than ten seconds. The exit code means something only after it.
    QVERIFY(msgfmt.waitForFinished(10000));
    QCOMPARE(msgfmt.exitCode(), 0);

    const auto catalogue = MoCatalogue::load(folder.filePath(QStringLiteral("x.mo")));
    QVERIFY(catalogue);
    QCOMPARE(catalogue->lookup("Přeneseno: %5u%%"), QStringLiteral("Transferred: %5u%%"));
    // The stored id is soubor, a NUL, then soubory; the part before the NUL has to be enough to
    // find it.
    QCOMPARE(catalogue->lookup("soubor"), QStringLiteral("file"));
    QCOMPARE(catalogue->lookup("Řádky\r\nDvě"), QStringLiteral("Lines\r\nTwo"));
    // A text of another context is another text; msgfmt leaves fuzzy ones out.
    QVERIFY(catalogue->lookup("Odpojen").isNull());
    QVERIFY(catalogue->lookup("Připojen").isNull());
}

void TestMoCatalogue::pluralRules_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QList<uint>>("counts");
    QTest::addColumn<QList<uint>>("forms");
    const QByteArray czech = "(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2";
    QTest::newRow("Czech and Slovak") << czech << QList<uint>{0, 1, 2, 4, 5, 11, 22, 101}
                                      << QList<uint>{2, 0, 1, 1, 2, 2, 2, 2};
    QTest::newRow("English") << QByteArray("(n != 1)") << QList<uint>{0, 1, 2, 1000} << QList<uint>{1, 0, 1, 1};
    QTest::newRow("French") << QByteArray("n>1") << QList<uint>{0, 1, 2} << QList<uint>{0, 0, 1};
    // 12 ends in 2, but 12 % 100 is neither below 10 nor from 20 up, so it takes form 2. 22 passes
    // both tests and takes form 1. 112 and 122 repeat this a hundred higher.
    QTest::newRow("Polish") << QByteArray("(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)")
                            << QList<uint>{1, 2, 5, 12, 22, 25, 112, 122} << QList<uint>{0, 1, 2, 2, 1, 2, 2, 1};
    // These counts reach all six forms. 100 and 102 fall through to the last one: their remainders
    // by 100 are 0 and 2, below both ranges, while n itself is neither 0 nor 2.
    QTest::newRow("Arabic")
        << QByteArray("n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5")
        << QList<uint>{0, 1, 2, 3, 11, 100, 102} << QList<uint>{0, 1, 2, 3, 4, 5, 5};
    QTest::newRow("one form") << QByteArray("0") << QList<uint>{0, 1, 7} << QList<uint>{0, 0, 0};
    // With a division or remainder by zero taken as 0, the rule gives !0 + 0 = 1 for both counts.
    // In C++ either operation is undefined and commonly ends the process, so a rule read from a
    // file must not reach it unguarded.
    QTest::newRow("not, and division by zero") << QByteArray("!(n % 0) + n / 0") << QList<uint>{0, 3}
                                               << QList<uint>{1, 1};
}

void TestMoCatalogue::pluralRules()
{
    QFETCH(QByteArray, rule);
    QFETCH(QList<uint>, counts);
    QFETCH(QList<uint>, forms);
    // Six forms allowed, so a form is never cut to the last here.
    const auto parsed = PluralRule::fromHeader(QByteArray("Plural-Forms: nplurals=6; plural=" + rule + ";\n"));
    QVERIFY(parsed);
    QCOMPARE(parsed->formCount(), 6);
    // counts and forms are read side by side, so the two lists of a row must be equally long.
    for (qsizetype i = 0; i < counts.size(); ++i)
        QCOMPARE(uint(parsed->formFor(counts[i])), forms[i]);
}

void TestMoCatalogue::rejectsMalformedPluralRules_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("no expression") << QByteArray("Plural-Forms: nplurals=2; plural=;");
    QTest::newRow("unfinished") << QByteArray("Plural-Forms: nplurals=2; plural=n ==;");
    QTest::newRow("unknown name") << QByteArray("Plural-Forms: nplurals=2; plural=m != 1;");
    QTest::newRow("open parenthesis") << QByteArray("Plural-Forms: nplurals=2; plural=(n != 1;");
    QTest::newRow("choice without else") << QByteArray("Plural-Forms: nplurals=2; plural=n ? 1;");
    QTest::newRow("single ampersand") << QByteArray("Plural-Forms: nplurals=2; plural=n & 1;");
    QTest::newRow("no form count") << QByteArray("Plural-Forms: plural=n != 1;");
    QTest::newRow("zero forms") << QByteArray("Plural-Forms: nplurals=0; plural=0;");
    // The parentheses match, so the grammar has nothing against this rule; only a limit on nesting
    // can refuse it. A reader that calls itself for each parenthesis would otherwise use stack in
    // proportion to the input.
    QTest::newRow("nested far too deep") << "Plural-Forms: nplurals=2; plural=" + QByteArray(300, '(') + "n"
                                                + QByteArray(300, ')') + ";";
    // A header without the line gives no rule, just as a malformed one does; a catalogue without a
    // rule then counts as English does.
    QTest::newRow("no such line") << QByteArray("Content-Type: text/plain; charset=UTF-8\n");
}

void TestMoCatalogue::rejectsMalformedPluralRules()
{
    QFETCH(QByteArray, header);
    QVERIFY(!PluralRule::fromHeader(header));
}

void TestMoCatalogue::pluralFormsFollowTheCataloguesRule_data()
{
    QTest::addColumn<QByteArray>("pluralForms"); // the header line, empty for none
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Slovak")
        << QByteArray("Plural-Forms: nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;")
        << QStringList{"%d súbor", "%d súbory", "%d súborov"} << QList<int>{1, 3, 5, 0}
        << QStringList{"%d súbor", "%d súbory", "%d súborov", "%d súborov"};
    QTest::newRow("English") << QByteArray("Plural-Forms: nplurals=2; plural=(n != 1);")
                             << QStringList{"%d file", "%d files"} << QList<int>{1, 2, 0}
                             << QStringList{"%d file", "%d files", "%d files"};
    // Without a rule a catalogue counts as English does.
    QTest::newRow("no rule") << QByteArray() << QStringList{"%d file", "%d files"} << QList<int>{1, 7}
                             << QStringList{"%d file", "%d files"};
    // A rule that points past the forms the entry has finds none.
    QTest::newRow("too few forms") << QByteArray("Plural-Forms: nplurals=3; plural=n;")
                                   << QStringList{"%d a", "%d b"} << QList<int>{0, 1, 2}
                                   << QStringList{"%d a", "%d b", QString()};
}

void TestMoCatalogue::pluralFormsFollowTheCataloguesRule()
{
    QFETCH(QByteArray, pluralForms);
    QFETCH(QStringList, forms);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    QByteArray po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    // The rule has to join the header's msgstr before the blank line added next, which ends that
    // entry.
    if (!pluralForms.isEmpty())
        po += "\"" + pluralForms + "\\n\"\n";
    po += "\nmsgid \"%d soubor\"\nmsgid_plural \"%d souborů\"\n";
    // msgfmt joins these forms into one text in this order, with NULs between them, so the number
    // of a form is its place in the text.
    for (qsizetype i = 0; i < forms.size(); ++i)
        po += "msgstr[" + QByteArray::number(i) + "] \"" + forms[i].toUtf8() + "\"\n";
    QVERIFY(writeFile(folder.filePath(QStringLiteral("x.po")), po));
    QProcess msgfmt;
    // msgfmt itself refuses a catalogue whose entries lack forms; the
    // reader must cope with one all the same.
    msgfmt.start(QStringLiteral("msgfmt"), {QStringLiteral("-o"), folder.filePath(QStringLiteral("x.mo")),
                                            folder.filePath(QStringLiteral("x.po"))});
    QVERIFY(msgfmt.waitForFinished(10000));
    QCOMPARE(msgfmt.exitCode(), 0);
    const auto catalogue = MoCatalogue::load(folder.filePath(QStringLiteral("x.mo")));
    QVERIFY(catalogue);
    // In the row with too few forms, n = 2 picks form 2, which nplurals=3 allows, but the entry
    // holds only forms 0 and 1. The look-up then has to give a null string instead of reading past
    // them.
    for (qsizetype i = 0; i < counts.size(); ++i)
        QCOMPARE(catalogue->lookupPlural("%d soubor", uint64_t(counts[i])), expected[i]);
    // The singular look-up still gives the first form; no entry gives none.
    QCOMPARE(catalogue->lookup("%d soubor"), forms.first());
    // The plural id is stored behind the singular one, but is no key of its own.
    QVERIFY(catalogue->lookupPlural("%d souborů", 5).isNull());
}

void TestMoCatalogue::findsTheCatalogueOfACode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("found"); // folder/code of the file found, empty for none
    QTest::newRow("the code") << "sk" << "first/sk";
    QTest::newRow("first folder wins") << "en" << "first/en";
    QTest::newRow("later folder") << "de_AT" << "second/de_AT";
    // Neither folder has sk_SK, so its first two letters are tried. The language reported is then
    // sk, the folder used and not the code asked for.
    QTest::newRow("first two letters") << "sk_SK" << "first/sk";
    QTest::newRow("first two letters, later folder") << "de_CH" << "second/de";
    QTest::newRow("no catalogue") << "xx" << "";
    QTest::newRow("system language, none set") << "" << "";
    // A code names a folder only when it is a plain name.
    QTest::newRow("climbs out") << "../outside" << "";
    QTest::newRow("parent") << ".." << "";
    QTest::newRow("absolute") << "/etc" << "";
    QTest::newRow("blank inside") << "s k" << "";
    QTest::newRow("line end") << "en\n" << "first/en";
    QTest::newRow("plain first letters of a path") << "sk/../../outside" << "first/sk";
}

void TestMoCatalogue::findsTheCatalogueOfACode()
{
    QFETCH(QString, code);
    QFETCH(QString, found);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // outside stands next to first, so ../outside or sk/../../outside joined to first would reach
    // a real file. That neither row ends up there shows that the code was refused, not that the
    // file was missing. The content is no readable catalogue, so the search has to go by where a
    // file lies.
    for (const char *file : {"first/sk", "first/en", "second/en", "second/sk", "second/de_AT", "second/de",
                             // Reachable only by climbing out of a locale folder.
                             "outside", "first", "etc"})
        QVERIFY(writeFile(root.filePath(QLatin1String(file) + QStringLiteral("/LC_MESSAGES/default.mo")), "mo"));
    // One row asks for the system language, so the environment must name none: C counts as no
    // language.
    qputenv("LANGUAGE", "");
    qputenv("LC_ALL", "");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "C.UTF-8");

    const CatalogueFile file =
        FindCatalogue(code, {root.filePath(QStringLiteral("first")), root.filePath(QStringLiteral("second"))});
    if (found.isEmpty()) {
        QCOMPARE(file.path, QString());
        return;
    }
    QCOMPARE(file.path, root.filePath(found + QStringLiteral("/LC_MESSAGES/default.mo")));
    // Drops the locale folder in front: second/de_AT leaves de_AT.
    QCOMPARE(file.language, found.section(QLatin1Char('/'), 1));
}

// The guiless main makes a QCoreApplication, so the tests run without a display. The moc output is
// included after the class because a class with Q_OBJECT in a .cpp file is not visible to a
// separately compiled moc file.
QTEST_GUILESS_MAIN(TestMoCatalogue)
#include "tst_mocatalogue.moc"
