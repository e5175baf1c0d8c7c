// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/inifile.h"
#include "support/testfiles.h"
#include "support/writeerrors.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// Checks an INI reader and writer from raw bytes through to files on disk. Qt Test runs each
// `_data` slot first, then its namesake once per row, and QFETCH takes the columns by the name and
// type given there. Most tests parse bytes with fromBytes, read or write keys, then compare
// toBytes or parse that output again, so reading and writing are checked against each other. The
// last test goes through read and save in a temporary folder. No state is shared between the
// tests: each builds its own IniFile.
class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsValues_data();
    void findsValues();
    void integersAndBooleans_data();
    void integersAndBooleans();
    void writesKeepingEverythingElse_data();
    void writesKeepingEverythingElse();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void garbageAndHugeLinesSurvive();
    void readsAndSavesFiles();
};

namespace {

} // namespace

// Each row is a whole file, one lookup in it and the outcome. The rows cover how names match, how
// values are cleaned up, and which lines count as headers or keys at all.
void TestIniFile::findsValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    // Used only where found is true; the empty text in the other rows just fills the column.
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[login]\r\nname=jan\r\n") << "login" << "name" << true << "jan";
    QTest::newRow("section and key in other case") << QByteArray("[LOGIN]\r\nNaMe=jan\r\n") << "Login" << "NAME"
                                                   << true << "jan";
    QTest::newRow("LF line ends") << QByteArray("[login]\nname=jan\n") << "login" << "name" << true << "jan";
    QTest::newRow("no line end at the end") << QByteArray("[login]\r\nname=jan") << "login" << "name" << true
                                            << "jan";
    QTest::newRow("key and section trimmed") << QByteArray("  [ login ]  \r\n\t name \t=jan\r\n") << "login"
                                             << "name" << true << "jan";
    // Only the outer blanks go: the one between the two words stays.
    QTest::newRow("value trimmed") << QByteArray("[login]\r\nname=  jan novak \t\r\n") << "login" << "name" << true
                                   << "jan novak";
    // Quotes come off after trimming and what they enclose is not trimmed again, which is how a
    // value can keep blanks at its ends.
    QTest::newRow("double quotes removed") << QByteArray("[login]\r\nname=\" jan \"\r\n") << "login" << "name"
                                           << true << " jan ";
    QTest::newRow("single quotes removed") << QByteArray("[login]\r\nname='jan'\r\n") << "login" << "name" << true
                                           << "jan";
    // Quotes are removed only as a matching pair, so a value that opens with one kind and closes
    // with the other keeps both.
    QTest::newRow("unmatched quote kept") << QByteArray("[login]\r\nname=\"jan'\r\n") << "login" << "name" << true
                                          << "\"jan'";
    // The line splits at its first equals sign and the later ones belong to the value, so a=b==
    // comes back whole.
    QTest::newRow("text after the first equals sign") << QByteArray("[login]\r\nname=a=b==\r\n") << "login"
                                                      << "name" << true << "a=b==";
    // An empty value counts as found, so readString returns an empty string here and not its
    // fallback.
    QTest::newRow("empty value") << QByteArray("[login]\r\nname=\r\n") << "login" << "name" << true << "";
    QTest::newRow("UTF-8") << QByteArray("[login]\r\nname=Jiří Žluťoučký\r\n") << "login" << "name" << true
                           << "Jiří Žluťoučký";
    // The mark stands before the opening bracket. Unless it is skipped, the first line is no
    // header and language belongs to no section.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[global]\r\nlanguage=cs\r\n") << "global"
                                     << "language" << true << "cs";
    QTest::newRow("first of duplicate keys") << QByteArray("[login]\r\nname=first\r\nNAME=second\r\n") << "login"
                                             << "name" << true << "first";
    // The lookup stays within the first section of that name, even when the key is only in a later
    // one, so sections of the same name are not merged.
    QTest::newRow("first of duplicate sections") << QByteArray("[login]\r\nx=1\r\n[Login]\r\nname=b\r\n")
                                                 << "login" << "name" << false << "";
    QTest::newRow("key before any section is no section's") << QByteArray("name=top\r\n[login]\r\nname=jan\r\n")
                                                            << "login" << "name" << true << "jan";
    QTest::newRow("key before any section alone") << QByteArray("name=top\r\n") << "login" << "name" << false
                                                  << "";
    QTest::newRow("key of another section") << QByteArray("[proxy]\r\nname=p\r\n[login]\r\nx=1\r\n") << "login"
                                            << "name" << false << "";
    QTest::newRow("comment is no key") << QByteArray("[login]\r\n;name=c\r\n#name=d\r\n") << "login" << "name"
                                       << false << "";
    QTest::newRow("line without equals sign") << QByteArray("[login]\r\nname\r\n") << "login" << "name" << false
                                              << "";
    QTest::newRow("missing section") << QByteArray("[global]\r\nautostart=1\r\n") << "login" << "name" << false
                                     << "";
    // The header ends at its closing bracket and the rest of the line plays no part in the name.
    QTest::newRow("header text after the bracket") << QByteArray("[login] ; ours\r\nname=jan\r\n") << "login"
                                                   << "name" << true << "jan";
    // QByteArrayLiteral takes its length from the literal. A QByteArray made from a plain char
    // pointer would end at the zero byte in the first line and lose the section.
    QTest::newRow("garbage lines around") << QByteArrayLiteral("\xff\xfe\x00\x01\r\n[login]\r\n\x80\x81=\xc3\r\nname=jan")
                                          << "login" << "name" << true << "jan";
    // Without a closing bracket the line is not a header, so login stays the current section and
    // the key after it is still login's.
    QTest::newRow("bracket without its end") << QByteArray("[login]\r\n[proxy\r\nname=jan\r\n") << "login"
                                             << "name" << true << "jan";
}

void TestIniFile::findsValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    const IniFile ini = IniFile::fromBytes(file);
    const std::optional<QString> value = ini.value(section, key);
    // QCOMPARE leaves the test on a mismatch, so past this line value holds something whenever
    // found is true and can be dereferenced.
    QCOMPARE(value.has_value(), found);
    if (found)
        QCOMPARE(*value, expected);
    QCOMPARE(ini.readString(section, key, QStringLiteral("fallback")), found ? expected : QStringLiteral("fallback"));
}

// The fallback is mostly 7, a number no valid row holds, so an integer of 7 shows that the text
// was rejected. Any nonzero integer reads as true.
void TestIniFile::integersAndBooleans_data()
{
    QTest::addColumn<QByteArray>("value"); // empty: the key is missing
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean"); // read with the fallback's truth as default

    QTest::newRow("decimal") << QByteArray("3128") << 7 << 3128 << true;
    QTest::newRow("negative") << QByteArray("-12") << 7 << -12 << true;
    QTest::newRow("plus sign") << QByteArray("+5") << 7 << 5 << true;
    QTest::newRow("zero") << QByteArray("0") << 7 << 0 << false;
    QTest::newRow("dollar hex") << QByteArray("$50") << 7 << 80 << true;
    QTest::newRow("0x hex") << QByteArray("0x50") << 7 << 80 << true;
    QTest::newRow("0X hex upper case") << QByteArray("0X1F") << 7 << 31 << true;
    // Hex digits give the 32-bit pattern, so all ones is -1. The same size of number in decimal is
    // out of range, as the row for 2147483648 shows.
    QTest::newRow("hex full pattern") << QByteArray("$FFFFFFFF") << 7 << -1 << true;
    QTest::newRow("blanks around") << QByteArray("  80 ") << 7 << 80 << true;
    // With a fallback of 0 the default is false, so true can only come from the 2 itself.
    QTest::newRow("two is true") << QByteArray("2") << 0 << 2 << true;
    // Words are not booleans. This row and the next read the same text and differ only in the
    // fallback, which alone decides the result.
    QTest::newRow("yes is no integer: default false") << QByteArray("yes") << 0 << 0 << false;
    QTest::newRow("yes is no integer: default true") << QByteArray("yes") << 1 << 1 << true;
    QTest::newRow("true is no integer") << QByteArray("true") << 0 << 0 << false;
    // The whole value has to be a number: leading digits are not taken on their own, so this gives
    // the fallback and not 80.
    QTest::newRow("unit after the number") << QByteArray("80px") << 7 << 7 << true;
    QTest::newRow("blank inside") << QByteArray("8 0") << 7 << 7 << true;
    QTest::newRow("fraction") << QByteArray("1.5") << 7 << 7 << true;
    QTest::newRow("out of range") << QByteArray("2147483648") << 7 << 7 << true;
    // The lowest int is accepted although its digits without the sign do not fit in one, so a
    // parser that reads the digits first and negates later needs a wider type.
    QTest::newRow("lowest") << QByteArray("-2147483648") << 7 << INT32_MIN << true;
    QTest::newRow("sign alone") << QByteArray("-") << 7 << 7 << true;
    QTest::newRow("quoted") << QByteArray("\"12\"") << 7 << 12 << true;
    QTest::newRow("missing") << QByteArray() << 7 << 7 << true;
}

void TestIniFile::integersAndBooleans()
{
    QFETCH(QByteArray, value);
    QFETCH(int, fallback);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    // An empty value leaves out the key k altogether, so the row tests a missing key and not an
    // empty one.
    const QByteArray file = value.isEmpty() ? QByteArray("[s]\r\nother=1\r\n") : "[s]\r\nk=" + value + "\r\n";
    const IniFile ini = IniFile::fromBytes(file);
    QCOMPARE(ini.readInteger(u"s", u"k", fallback), integer);
    QCOMPARE(ini.readBool(u"s", u"k", fallback != 0), boolean);
}

// Each row gives a file, the writes made to it in turn, and the exact bytes expected, so line
// ends, blank lines and the place of a new key are all pinned down.
void TestIniFile::writesKeepingEverythingElse_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("writes"); // section, key, value, ...
    QTest::addColumn<QByteArray>("after");

    const QStringList programKeys{"global", "autostart", "1", "global", "language", "cs",
                                  "login",  "name",      "jan", "proxy", "port",   "3128",
                                  "transfer", "maxbaud", "0"};
    // Sections appear in the order of their first write. A blank line goes before each new section
    // except at the very start of the file.
    QTest::newRow("new file: sections in order")
        << QByteArray() << programKeys
        << QByteArray("[global]\r\nautostart=1\r\nlanguage=cs\r\n\r\n[login]\r\nname=jan\r\n\r\n"
                      "[proxy]\r\nport=3128\r\n\r\n[transfer]\r\nmaxbaud=0\r\n");
    // The line keeps its place and the key's own spelling, but the indent and the blanks around
    // the equals sign go. The autostart in the other section is not touched.
    QTest::newRow("replaced in place, spelling of the key kept")
        << QByteArray("; settings\r\ntop=1\r\n[Global]\r\n  AutoStart = 0  \r\n; note\r\nLanguage=sk\r\n\r\n"
                      "[mine]\r\nautostart=5\r\n")
        << QStringList{"global", "autostart", "1", "global", "language", "cs"}
        << QByteArray("; settings\r\ntop=1\r\n[Global]\r\nAutoStart=1\r\n; note\r\nLanguage=cs\r\n\r\n"
                      "[mine]\r\nautostart=5\r\n");
    // The new key goes right below the last key, not at the section's end, so the comment and the
    // blank line still stand before the next header.
    QTest::newRow("missing key after the section's last key")
        << QByteArray("[login]\r\nname=jan\r\n; comment\r\n\r\n[proxy]\r\nuse=0\r\n")
        << QStringList{"login", "pass", "x"}
        << QByteArray("[login]\r\nname=jan\r\npass=x\r\n; comment\r\n\r\n[proxy]\r\nuse=0\r\n");
    QTest::newRow("missing key in a section without keys")
        << QByteArray("[login]\r\n; nothing yet\r\n[proxy]\r\n") << QStringList{"login", "name", "jan"}
        << QByteArray("[login]\r\nname=jan\r\n; nothing yet\r\n[proxy]\r\n");
    // The last line has no end of its own, so it gets CR LF before anything is added; otherwise
    // the new header would run on from a=1.
    QTest::newRow("missing section after unknown ones")
        << QByteArray("[mine]\r\na=1") << QStringList{"login", "name", "jan", "global", "autostart", "0"}
        << QByteArray("[mine]\r\na=1\r\n\r\n[login]\r\nname=jan\r\n\r\n[global]\r\nautostart=0\r\n");
    QTest::newRow("first duplicate key replaced, second kept")
        << QByteArray("[login]\r\nname=a\r\nname=b\r\n") << QStringList{"login", "name", "c"}
        << QByteArray("[login]\r\nname=c\r\nname=b\r\n");
    // A write picks the same section as a lookup does. If it changed the name in the second
    // section, reading it back would find nothing.
    QTest::newRow("first duplicate section written")
        << QByteArray("[login]\r\nx=1\r\n[login]\r\nname=b\r\n") << QStringList{"login", "name", "c"}
        << QByteArray("[login]\r\nx=1\r\nname=c\r\n[login]\r\nname=b\r\n");
    QTest::newRow("key before any section untouched")
        << QByteArray("name=top\r\n") << QStringList{"login", "name", "jan"}
        << QByteArray("name=top\r\n\r\n[login]\r\nname=jan\r\n");
    QTest::newRow("LF becomes CR LF") << QByteArray("[a]\nb=1\n\n;c\n") << QStringList{"a", "b", "2"}
                                      << QByteArray("[a]\r\nb=2\r\n\r\n;c\r\n");
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[a]\r\nb=1\r\n") << QStringList{"a", "b", "2"}
                                          << QByteArray("\xEF\xBB\xBF[a]\r\nb=2\r\n");
    QTest::newRow("garbage bytes kept")
        << QByteArrayLiteral("\xff\x00\xfe\r\n[login]\r\n\x80=\x81\r\nname=old\r\n\xc3\x28")
        << QStringList{"login", "name", "new"}
        << QByteArrayLiteral("\xff\x00\xfe\r\n[login]\r\n\x80=\x81\r\nname=new\r\n\xc3\x28\r\n");
    // Reading trims a bare value, so blanks at the ends last only inside quotes.
    QTest::newRow("value with blanks quoted") << QByteArray() << QStringList{"a", "b", " x "}
                                              << QByteArray("[a]\r\nb=\" x \"\r\n");
    // Reading removes one outer pair of quotes. Written bare, 'x' would come back as x; the added
    // pair is the one that is removed.
    QTest::newRow("quoted value quoted again") << QByteArray() << QStringList{"a", "b", "'x'"}
                                               << QByteArray("[a]\r\nb=\"'x'\"\r\n");
    // CR and LF are dropped from the value, so its text stays on one line and cannot start a
    // section or set another key.
    QTest::newRow("line breaks cannot add lines")
        << QByteArray() << QStringList{"a", "b", "x\r\n[global]\nautostart=1"}
        << QByteArray("[a]\r\nb=x[global]autostart=1\r\n");
}

void TestIniFile::writesKeepingEverythingElse()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, after);
    IniFile ini = IniFile::fromBytes(before);
    // Writes come in threes and all go to the same object, so a later one sees the sections and
    // keys added by those before it.
    for (qsizetype i = 0; i + 2 < writes.size(); i += 3)
        ini.writeString(writes[i], writes[i + 1], writes[i + 2]);
    QCOMPARE(ini.toBytes(), after);
    // Read again, it holds what was written.
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    // Compares against the final state, so a row must not write one key twice with different
    // values: the earlier value would no longer be there.
    for (qsizetype i = 0; i + 2 < writes.size(); i += 3) {
        QString expected = writes[i + 2];
        expected.remove(QLatin1Char('\r'));
        expected.remove(QLatin1Char('\n'));
        QCOMPARE(again.readString(writes[i], writes[i + 1], QStringLiteral("<none>")), expected);
    }
}

// Values that could be mistaken for syntax: blanks at the ends, single and paired quotes, equals
// signs, brackets, comment signs and a hex prefix.
void TestIniFile::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QString>("value");
    for (const char *v : {"", " ", "  lead", "trail\t", "\"", "\"\"", "'a'", "\"a'", "a = b", "[x]", ";c", "#d",
                          "Jiří", "$50", "keyring:login/pass", "\xe2\x80\xa2\xe2\x80\xa2"})
        QTest::newRow(v) << QString::fromUtf8(v);
}

void TestIniFile::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    IniFile ini = IniFile::fromBytes("[login]\r\nname=old\r\n");
    // The first write replaces a line that exists, the second adds a section and a key, so both
    // ways of writing must quote alike.
    ini.writeString(u"login", u"name", value);
    ini.writeString(u"new", u"key", value);
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    QCOMPARE(again.readString(u"login", u"name", QStringLiteral("<none>")), value);
    QCOMPARE(again.readString(u"new", u"key", QStringLiteral("<none>")), value);
}

void TestIniFile::garbageAndHugeLinesSurvive()
{
    // Any bytes at all, with a few line ends, and one line of 5 MB.
    QRandomGenerator random(20240601);
    // The size is a multiple of four, so the 50000 words filled below cover every byte. The fixed
    // seed gives the same noise on each run, so a failure can be repeated.
    QByteArray noise(200000, '\0');
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QByteArray huge(5 * 1024 * 1024, 'x');
    const QByteArray before = noise + "\n" + huge + "=" + huge + "\r\n[transfer]\r\nmaxbaud=$10\r\n" + noise;

    IniFile ini = IniFile::fromBytes(before);
    // Finding $10, which is 16, shows that the noise and the huge line ahead of the section did
    // not upset the parsing.
    QCOMPARE(ini.readInteger(u"transfer", u"maxbaud", 0), 16);
    ini.writeInteger(u"transfer", u"maxbaud", 5);
    const QByteArray after = ini.toBytes();

    // Every line is as it was, apart from line ends and the key written.
    QByteArrayList expected;
    QByteArrayList pieces = before.split('\n');
    // After a final line end split gives one more, empty piece, which is not a line and would show
    // up below as an extra blank one.
    if (before.endsWith('\n'))
        pieces.removeLast();
    for (QByteArray line : pieces) {
        // Takes off one CR only, the one that belongs to the line end. Any other CR is content and
        // must survive.
        if (line.endsWith('\r'))
            line.chop(1);
        expected.append(line == "maxbaud=$10" ? QByteArray("maxbaud=5") : line);
    }
    // The output ends in CR LF even where the input's last line had no end.
    QCOMPARE(after, expected.join("\r\n") + "\r\n");
    QVERIFY(after.contains(QByteArray("\r\n" + huge + "=" + huge + "\r\n")));
}

void TestIniFile::readsAndSavesFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));

    // A missing file is an empty one.
    std::optional<IniFile> missing = IniFile::read(path);
    // A missing file still gives an object, so settings can be written for the first time; an
    // empty optional is kept for a failed read, as with the folder below.
    QVERIFY(missing);
    QCOMPARE(missing->toBytes(), QByteArray());

    QVERIFY(WriteFileContents(path, "[a]\nb=1"));
    std::optional<IniFile> ini = IniFile::read(path);
    QVERIFY(ini);
    ini->writeInteger(u"a", u"c", 2);
    QVERIFY_WRITTEN(ini->save(path));
    QCOMPARE(FileContents(path), QByteArray("[a]\r\nb=1\r\nc=2\r\n"));
    // Hidden names are listed too, so a temporary file left behind by save would be seen even if
    // its name began with a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});

    // A folder where the file should be cannot be read, nor written over.
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(!IniFile::read(folder));
    // A WriteError that holds a value is a failure and carries the message, so it is checked
    // before it is dereferenced.
    const WriteError failure = ini->save(folder);
    QVERIFY(failure);
    QCOMPARE(*failure, QStringLiteral("Unable to write to ") + folder);
}

// Runs the tests without a GUI, so no display is needed. The moc output is included at the end
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
