// SPDX-License-Identifier: GPL-3.0-or-later

// The benchmarks as programs: each answers --help, refuses what it does not
// know before doing any work, runs through with tiny sizes, ends at once on
// SIGTERM and SIGINT, and leaves neither files nor processes behind.
// PARCELO_BENCH_ONLY=<benchmark> keeps the cases of one benchmark, so that
// CTest runs the benchmarks side by side.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

namespace {

struct Benchmark
{
    const char *name;
    const char *anOption;  // one of its options with a number
    QStringList tiny;      // a run of a few seconds
    QStringList expected;  // the beginnings of lines it prints after a run
    QStringList longRun;   // still running a second or two after its start
};

const QList<Benchmark> &allBenchmarks()
{
    static const QList<Benchmark> list{
        {"upload_throughput",
         "--runs",
         {"--size-mib", "16", "--runs", "1", "--cap-seconds", "0.3", "--break-offs", "1"},
         {"throughput from tmpfs (16 MiB, medians of 1 runs each): sink ceiling", "tmpfs: UploadFile / curl",
          "tmpfs: processor time per GiB", "client peak RSS growth",
          "cap    100 KiB/s: measured", "cap  10240 KiB/s: measured", "cap lowered from 1024 to 100 KiB/s",
          "break-off while sending under a 100 KiB/s cap: median", "break-off while the server reads nothing: median"},
         {"--size-mib", "64", "--runs", "10000"}},
        {"worker_throughput",
         "--idle-seconds",
         {"--size-mib", "16", "--runs", "1", "--cap-seconds", "0.3", "--idle-seconds", "0.3"},
         {"throughput: sink ceiling", "program / curl", "UI event loop during the upload", "cap    100 KiB/s: program",
          "cap  10240 KiB/s: program", "idle with sending on"},
         {"--size-mib", "64", "--runs", "10000"}},
        {"many_files",
         "--files",
         {"--files", "8", "--rounds", "1"},
         {"files/s: sink ceiling", "program", "--send ", "program's UI thread:", "program's whole process:",
          "UI event loop during the run:"},
         {"--files", "1000", "--rounds", "100"}},
        {"queue_scale",
         "--large-rows",
         {"--small-rows", "100", "--large-rows", "1000", "--runs", "1"},
         {"add a folder tree", "  add / find", "load queue (through AddFile)", "load history",
          "remove row 1 and redraw", "redraw at the end of the queue", "remove 1k from the top, totals"},
         {"--small-rows", "20000", "--large-rows", "200000", "--runs", "50"}},
        {"history_scale",
         "--rows",
         {"--rows", "500", "--runs", "1"},
         {"history of 500 rows", "  typing on", "  deleting back to one letter", "  a fresh query",
          "  the choice of result", "  file (natural order)", "a row appended to a sorted, filtered view"},
         {"--rows", "300000", "--runs", "1000"}},
        {"second_start",
         "--rounds",
         {"--rounds", "2", "--first-starts", "1"},
         {"/bin/true start to end:", "first start to its question:", "second start to end (hand-over):"},
         {"--rounds", "100000"}},
        {"startup_time",
         "--large-rows",
         {"--rounds", "1", "--large-rows", "300"},
         {"minimal Qt Widgets program:", "program, empty folder:", "program, small state:", "program,    300 rows each:",
          "ratio program (empty folder) / minimal:", "ratio large / small state:"},
         {"--rounds", "100000", "--large-rows", "2000"}},
        {"parallel_sends",
         "--files",
         {"--files", "8", "--file-kib", "4", "--delay-ms", "20", "--rounds", "1", "--cap-kib", "64", "--cap-seconds", "1"},
         {"parallel=1", "most uploads at the sink at once:", "four at once under a cap of"},
         {"--files", "100000", "--rounds", "1000"}},
    };
    return list;
}

// The benchmarks whose cases run here.
QList<Benchmark> benchmarks()
{
    const QByteArray only = qgetenv("PARCELO_BENCH_ONLY");
    QList<Benchmark> list;
    for (const Benchmark &b : allBenchmarks())
        if (only.isEmpty() || only == b.name)
            list.append(b);
    if (list.isEmpty())
        qFatal("PARCELO_BENCH_ONLY names no benchmark: %s", only.constData());
    return list;
}

const Benchmark &benchmark(const QByteArray &name)
{
    for (const Benchmark &b : allBenchmarks())
        if (name == b.name)
            return b;
    qFatal("no benchmark %s", name.constData());
}

QString program(const char *name)
{
    return QStringLiteral(PARCELO_BIN_DIR "/") + QLatin1String(name);
}

// The benchmark's own temporary folders in the folder it was given as TMPDIR.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Gone, or a zombie no one has reaped yet.
bool processGone(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// The processes, zombies aside, whose TMPDIR lies in the folder: whatever
// the benchmark started, also after it has gone and left them to init.
QList<int> processesIn(const QString &folder)
{
    QList<int> found;
    const QByteArray mark = "TMPDIR=" + QFile::encodeName(folder);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number || processGone(pid))
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &variable : environ.readAll().split('\0'))
            if (variable == mark || variable.startsWith(QByteArray(mark + '/')))
                found.append(pid);
    }
    return found;
}

} // namespace

class TestBenchmarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void commandLine_data();
    void commandLine();
    void tinyRun_data();
    void tinyRun();
    void endsOnSignal_data();
    void endsOnSignal();

private:
    std::optional<QTemporaryDir> temporary;
    QProcessEnvironment environment() const;
};

void TestBenchmarks::init()
{
    temporary.emplace();
    QVERIFY(temporary->isValid());
}

QProcessEnvironment TestBenchmarks::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temporary->path());
    return env;
}

void TestBenchmarks::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // a line it must print, on stdout for 0, on stderr for 2
    for (const Benchmark &b : benchmarks()) {
        const QString option = QLatin1String(b.anOption);
        const QByteArray name = b.name;
        QTest::newRow(name.constData()) << QStringList{QStringLiteral("--help")} << 0
                            << QStringLiteral("Usage: %1 ").arg(QLatin1String(b.name));
        QTest::newRow(QByteArray(name + "-unknown").constData()) << QStringList{QStringLiteral("--no-such-option"), QStringLiteral("1")} << 2
                                         << QStringLiteral("%1: unknown argument --no-such-option").arg(QLatin1String(b.name));
        QTest::newRow(QByteArray(name + "-word").constData()) << QStringList{option, QStringLiteral("many")} << 2
                                      << QStringLiteral("%1: bad value for %2: many").arg(QLatin1String(b.name), option);
        QTest::newRow(QByteArray(name + "-negative").constData()) << QStringList{option, QStringLiteral("-3")} << 2
                                          << QStringLiteral("%1: bad value for %2: -3").arg(QLatin1String(b.name), option);
        QTest::newRow(QByteArray(name + "-missing").constData()) << QStringList{option} << 2
                                         << QStringLiteral("%1: %2 needs a value").arg(QLatin1String(b.name), option);
        // After a good option, a mistake is still found before any work.
        QTest::newRow(QByteArray(name + "-late").constData()) << QStringList{option, QStringLiteral("20"), QStringLiteral("extra")} << 2
                                      << QStringLiteral("%1: unknown argument extra").arg(QLatin1String(b.name));
    }
}

// Whatever the benchmark, a mistake ends it with 2 before any work: no
// peer started, no temporary folder made.
void TestBenchmarks::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const QByteArray tag = QTest::currentDataTag();
    const Benchmark &b = benchmark(tag.left(tag.indexOf('-') < 0 ? tag.size() : tag.indexOf('-')));

    QProcess run;
    run.setProcessEnvironment(environment());
    run.start(program(b.name), arguments);
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), exitCode);
    const QString printed = QString::fromUtf8(exitCode == 0 ? run.readAllStandardOutput() : run.readAllStandardError());
    QVERIFY2(printed.split(QLatin1Char('\n')).first().startsWith(output), qPrintable(printed));
    // The usage names every option the benchmark has, and comes with a mistake too.
    QVERIFY2(printed.contains(QStringLiteral("Usage: %1 ").arg(QLatin1String(b.name))), qPrintable(printed));
    QVERIFY2(printed.contains(QLatin1String(b.anOption) + QLatin1Char(' ')), qPrintable(printed));
    QCOMPARE(leftovers(temporary->path()), QStringList());
}

void TestBenchmarks::tinyRun_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const Benchmark &b : benchmarks())
        QTest::newRow(b.name) << QByteArray(b.name);
}

// A run with tiny sizes prints every figure, none of them undefined, and
// leaves nothing in its temporary folder.
void TestBenchmarks::tinyRun()
{
    QFETCH(QByteArray, name);
    const Benchmark &b = benchmark(name);
    QProcess run;
    run.setProcessEnvironment(environment());
    run.start(program(b.name), b.tiny);
    QVERIFY(run.waitForFinished(100000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(out + err));

    const QStringList lines = out.split(QLatin1Char('\n'));
    for (const QString &start : b.expected)
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(start); }),
                 qPrintable(QStringLiteral("no line \"%1\" in:\n%2").arg(start, out)));
    static const QRegularExpression undefined(QStringLiteral("\\b(-?nan|-?inf)\\b"), QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!undefined.match(out).hasMatch(), qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("ended as")), qPrintable(out)); // a break-off that did not break off
    QCOMPARE(leftovers(temporary->path()), QStringList());
}

void TestBenchmarks::endsOnSignal_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("signalNumber");
    for (const Benchmark &b : benchmarks()) {
        QTest::newRow(QByteArray(QByteArray(b.name) + "-SIGTERM").constData()) << QByteArray(b.name) << int(SIGTERM);
        QTest::newRow(QByteArray(QByteArray(b.name) + "-SIGINT").constData()) << QByteArray(b.name) << int(SIGINT);
    }
}

// In the middle of its work the signal ends the benchmark at once; its
// temporary files and every process it started go with it.
void TestBenchmarks::endsOnSignal()
{
    QFETCH(QByteArray, name);
    QFETCH(int, signalNumber);
    const Benchmark &b = benchmark(name);
    QProcess run;
    run.setProcessEnvironment(environment());
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program(b.name), b.longRun);
    QVERIFY(run.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!leftovers(temporary->path()).isEmpty(), 10000);
    QTest::qWait(1500);
    QCOMPARE(run.state(), QProcess::Running);
    // At least the benchmark and its janitor.
    QVERIFY(processesIn(temporary->path()).size() >= 2);

    ::kill(pid_t(run.processId()), signalNumber);
    QVERIFY2(run.waitForFinished(10000), "the benchmark did not end");
    QTRY_COMPARE_WITH_TIMEOUT(leftovers(temporary->path()), QStringList(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(processesIn(temporary->path()), QList<int>(), 10000);
}

QTEST_GUILESS_MAIN(TestBenchmarks)
#include "tst_benchmarks.moc"
