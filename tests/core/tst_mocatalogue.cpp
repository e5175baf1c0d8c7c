#include "core/languageswitch.h"
#include "core/mocatalogue.h"
#include "core/motranslator.h"
#include "core/pluralrule.h"
#include "core/translate.h"

#include <QCoreApplication>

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
    entries.emplace(QByteArray(), QByteArray("Content-Type: text/plain; charset=UTF-8\n"));
    QByteArray out;
    auto put = [&](uint32_t v) {
        char b[4];
        for (int i = 0; i < 4; ++i)
            b[bigEndian ? 3 - i : i] = char((v >> (8 * i)) & 0xff);
        out.append(b, 4);
    };
    const auto n = uint32_t(entries.size());
    const uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    put(0x950412de);
    put(0);
    put(n);
    put(originals);
    put(translations);
    put(0);
    put(0);
    QByteArray pool;
    std::vector<std::pair<uint32_t, uint32_t>> ids, texts;
    for (const auto &[id, text] : entries) {
        ids.emplace_back(uint32_t(id.size()), strings + uint32_t(pool.size()));
        pool += id + '\0';
    }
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
    for (int i = 0; i < 4; ++i)
        data[offset + (bigEndian ? 3 - i : i)] = char((v >> (8 * i)) & 0xff);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

const std::map<QByteArray, QByteArray> sample = {
    {"Odpojen", "Disconnected"},
    {"Soubor %s%sneexistuje.%1:sNebude odeslán.", "File %s%sdoes not exist.%1:sIt will not be sent."},
    {QByteArray("soubor\0souborů", 14), QByteArray("file\0files", 10)},
    {"Přenos", "Transfer"},
    {"Nepřeloženo", ""},
};

} // namespace

class TestMoCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBothByteOrders_data();
    void readsBothByteOrders();
    void readsWhatMsgfmtWrites_data();
    void readsWhatMsgfmtWrites();
    void rejectsMalformedFiles_data();
    void rejectsMalformedFiles();
    void survivesEveryTruncationAndRandomDamage();
    void systemLanguageFromEnvironment_data();
    void systemLanguageFromEnvironment();
    void findsTheCatalogueOfACode_data();
    void findsTheCatalogueOfACode();
    void pluralRules_data();
    void pluralRules();
    void rejectsMalformedPluralRules_data();
    void rejectsMalformedPluralRules();
    void countedTextsPickTheirForm_data();
    void countedTextsPickTheirForm();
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
    QVERIFY(catalogue->lookup("Nepřeloženo").isNull());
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
    setWord(huge, 8, 0x7fffffff);
    QTest::newRow("huge count") << huge;
    QByteArray tablePastEnd = good;
    setWord(tablePastEnd, 16, uint32_t(good.size()) - 4);
    QTest::newRow("table past the end") << tablePastEnd;
    QByteArray tableInHeader = good;
    setWord(tableInHeader, 12, 4);
    QTest::newRow("table inside the header") << tableInHeader;
    QByteArray overlapping = good;
    setWord(overlapping, 16, 28 + 8);
    QTest::newRow("overlapping tables") << overlapping;
    QByteArray stringPastEnd = good;
    setWord(stringPastEnd, 28 + 8, uint32_t(good.size())); // second id's offset
    QTest::newRow("string past the end") << stringPastEnd;
    QByteArray longString = good;
    setWord(longString, 28 + 8, 0xfffffff0); // second id's length wraps past the end
    QTest::newRow("length wraps around") << longString;
    QTest::newRow("truncated strings") << good.left(good.size() - 5);
    QByteArray stringInHeader = good;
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
    QRandomGenerator random(20261231);
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = good;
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
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", lang.toUtf8());
    QCOMPARE(SystemLanguageCode(), expected);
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
    QVERIFY(msgfmt.waitForFinished(10000));
    QCOMPARE(msgfmt.exitCode(), 0);

    const auto catalogue = MoCatalogue::load(folder.filePath(QStringLiteral("x.mo")));
    QVERIFY(catalogue);
    QCOMPARE(catalogue->lookup("Přeneseno: %5u%%"), QStringLiteral("Transferred: %5u%%"));
    QCOMPARE(catalogue->lookup("soubor"), QStringLiteral("file"));
    QCOMPARE(catalogue->lookupPlural("soubor", 1), QStringLiteral("file"));
    QCOMPARE(catalogue->lookupPlural("soubor", 0), QStringLiteral("files"));
    QCOMPARE(catalogue->lookupPlural("soubor", 7), QStringLiteral("files"));
    QVERIFY(catalogue->lookupPlural("Přeneseno: %5u%%", 2).isNull());
    QCOMPARE(catalogue->lookup("Řádky\r\nDvě"), QStringLiteral("Lines\r\nTwo"));
    // A text of another context is another text; msgfmt leaves fuzzy ones out.
    QVERIFY(catalogue->lookup("Odpojen").isNull());
    QVERIFY(catalogue->lookup("Připojen").isNull());
}

void TestMoCatalogue::findsTheCatalogueOfACode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("found"); // folder/code of the file found, empty for none
    QTest::newRow("the code") << "sk" << "first/sk";
    QTest::newRow("first folder wins") << "en" << "first/en";
    QTest::newRow("later folder") << "de_AT" << "second/de_AT";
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
    for (const char *file : {"first/sk", "first/en", "second/en", "second/sk", "second/de_AT", "second/de",
                             // Reachable only by climbing out of a locale folder.
                             "outside", "first", "etc"})
        QVERIFY(writeFile(root.filePath(QLatin1String(file) + QStringLiteral("/LC_MESSAGES/default.mo")), "mo"));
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
    QCOMPARE(file.language, found.section(QLatin1Char('/'), 1));
}

void TestMoCatalogue::pluralRules_data()
{
    QTest::addColumn<QByteArray>("forms");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<int>>("expected");
    const QList<int> counts{0, 1, 2, 3, 4, 5, 11, 12, 21, 22, 25, 101, 111, 1000000};
    QTest::newRow("English") << QByteArray(" nplurals=2; plural=(n != 1);") << counts
                             << QList<int>{1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("Slovak, as po/sk.po") << QByteArray("nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;")
                                         << counts << QList<int>{2, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    QTest::newRow("Polish") << QByteArray("nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
                                          "n%100>=20) ? 1 : 2);")
                            << counts << QList<int>{2, 0, 1, 1, 1, 2, 2, 2, 2, 1, 2, 2, 2, 2};
    QTest::newRow("Russian") << QByteArray("nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
                                           "(n%100<10 || n%100>=20) ? 1 : 2);")
                             << counts << QList<int>{2, 0, 1, 1, 1, 2, 2, 2, 0, 1, 2, 0, 2, 2};
    QTest::newRow("Arabic, six forms") << QByteArray("nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : "
                                                     "n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;")
                                       << counts << QList<int>{0, 1, 2, 3, 3, 3, 4, 4, 4, 4, 4, 5, 4, 5};
    QTest::newRow("one form, no blanks") << QByteArray("nplurals=1;plural=0;") << counts << QList<int>(14, 0);
    QTest::newRow("arithmetic and not") << QByteArray("nplurals=4; plural=!(n-1) + (n*2/4 == 1) * 2 + !!0;")
                                        << counts << QList<int>{0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("a form past the count is form 0") << QByteArray("nplurals=2; plural=n;") << counts
                                                     << QList<int>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("division by zero gives 0") << QByteArray("nplurals=3; plural=n/(n-n) + 2 - n%0;") << counts
                                              << QList<int>(14, 2);
}

void TestMoCatalogue::pluralRules()
{
    QFETCH(QByteArray, forms);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, expected);
    const auto rule = PluralRule::parse(forms);
    QVERIFY(rule);
    QList<int> got;
    for (int n : counts)
        got << rule->form(uint64_t(n));
    QCOMPARE(got, expected);

    // The same rule read from a catalogue's header.
    const auto catalogue = MoCatalogue::parse(buildMo({{"", "Language: xx\nPlural-Forms:" + forms + "\n"}}));
    QVERIFY(catalogue);
    QCOMPARE(catalogue->pluralRule().forms(), rule->forms());
    for (int n : counts)
        QCOMPARE(catalogue->pluralRule().form(uint64_t(n)), rule->form(uint64_t(n)));
}

void TestMoCatalogue::rejectsMalformedPluralRules_data()
{
    QTest::addColumn<QByteArray>("forms");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no count") << QByteArray("plural=(n != 1);");
    QTest::newRow("no rule") << QByteArray("nplurals=2;");
    QTest::newRow("zero forms") << QByteArray("nplurals=0; plural=0;");
    QTest::newRow("too many forms") << QByteArray("nplurals=99; plural=0;");
    QTest::newRow("count not a number") << QByteArray("nplurals=two; plural=0;");
    QTest::newRow("unknown name") << QByteArray("nplurals=2; plural=(m != 1);");
    QTest::newRow("unbalanced") << QByteArray("nplurals=2; plural=((n != 1);");
    QTest::newRow("question without colon") << QByteArray("nplurals=2; plural=n ? 1;");
    QTest::newRow("dangling operator") << QByteArray("nplurals=2; plural=n +;");
    QTest::newRow("trailing text") << QByteArray("nplurals=2; plural=n != 1 x;");
    QTest::newRow("number too large") << QByteArray("nplurals=2; plural=n > 99999999999999999999;");
    QTest::newRow("assignment") << QByteArray("nplurals=2; plural=n = 1;");
    QTest::newRow("nested too deep") << "nplurals=2; plural=" + QByteArray(200, '(') + 'n' + QByteArray(200, ')')
                                            + ';';
    QTest::newRow("not too often") << "nplurals=2; plural=" + QByteArray(500, '!') + "n;";
    QByteArray chain("nplurals=2; plural=n");
    for (int i = 0; i < 100; ++i)
        chain += "+n";
    QTest::newRow("a chain too deep to evaluate safely") << chain + ';';
    QTest::newRow("too long") << "nplurals=2; plural=" + QByteArray(2000, ' ') + "n;";
}

void TestMoCatalogue::rejectsMalformedPluralRules()
{
    QFETCH(QByteArray, forms);
    QVERIFY(!PluralRule::parse(forms));
    // A catalogue with such a header is read all the same, with the rule
    // of one form for 1 and another for the rest.
    const auto catalogue = MoCatalogue::parse(
        buildMo({{"", "Plural-Forms: " + forms + "\n"}, {QByteArray("a\0b", 3), QByteArray("one\0other", 9)}}));
    QVERIFY(catalogue);
    QCOMPARE(catalogue->pluralRule().forms(), 2);
    QCOMPARE(catalogue->lookupPlural("a", 1), QStringLiteral("one"));
    QCOMPARE(catalogue->lookupPlural("a", 3), QStringLiteral("other"));
}

void TestMoCatalogue::countedTextsPickTheirForm_data()
{
    QTest::addColumn<bool>("withCatalogue");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Without a catalogue the Czech source forms, by the Czech rule.
    QTest::newRow("cs 0") << false << 0 << "%d souborů";
    QTest::newRow("cs 1") << false << 1 << "%d soubor";
    QTest::newRow("cs 2") << false << 2 << "%d soubory";
    QTest::newRow("cs 4") << false << 4 << "%d soubory";
    QTest::newRow("cs 5") << false << 5 << "%d souborů";
    QTest::newRow("cs 22") << false << 22 << "%d souborů";
    QTest::newRow("cs beyond int") << false << -1 << "%d souborů";
    // A Slovak catalogue's own forms and rule.
    QTest::newRow("sk 1") << true << 1 << "%d súbor";
    QTest::newRow("sk 3") << true << 3 << "%d súbory";
    QTest::newRow("sk 5") << true << 5 << "%d súborov";
    QTest::newRow("sk 0") << true << 0 << "%d súborov";
    QTest::newRow("sk beyond int") << true << -1 << "%d súborov";
}

void TestMoCatalogue::countedTextsPickTheirForm()
{
    QFETCH(bool, withCatalogue);
    QFETCH(int, count);
    QFETCH(QString, expected);
    std::unique_ptr<MoTranslator> translator;
    if (withCatalogue) {
        auto catalogue = MoCatalogue::parse(buildMo(
            {{"", "Plural-Forms: nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;\n"},
             {QByteArray("%d soubor") + '\0' + "%d souborů",
              QByteArray("%d súbor") + '\0' + "%d súbory" + '\0' + "%d súborov"}}));
        QVERIFY(catalogue);
        translator = std::make_unique<MoTranslator>(std::move(*catalogue));
        QCoreApplication::installTranslator(translator.get());
    }
    const uint64_t n = count < 0 ? uint64_t(1) << 40 : uint64_t(count);
    QCOMPARE(TrPlural("%d soubor", "%d soubory", "%d souborů", n), expected);
    // The plain lookup of the same id is its first form.
    QCOMPARE(Tr("%d soubor"), withCatalogue ? QStringLiteral("%d súbor") : QStringLiteral("%d soubor"));
}

QTEST_GUILESS_MAIN(TestMoCatalogue)
#include "tst_mocatalogue.moc"
