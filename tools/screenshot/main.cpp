// SPDX-License-Identifier: GPL-3.0-or-later

// parcelo-screenshot: builds the main window and the dialogs with sample
// data, in a throwaway program folder, and saves a picture of each into the
// folder named on the command line.

#include "core/definitions.h"
#include "core/format.h"
#include "core/languageswitch.h"
#include "core/historymodel.h"
#include "core/historyview.h"
#include "core/programfolder.h"
#include "core/queuemodel.h"
#include "core/translate.h"
#include "intake/fileinfo.h"
#include "ui/aboutbox.h"
#include "ui/actionicons.h"
#include "ui/forminfo.h"
#include "ui/formsettings.h"
#include "ui/formupdate.h"
#include "ui/mainform.h"
#include "ui/queuetotalsline.h"
#include "ui/shutdowndlg.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>

#include <cstdio>

namespace {

// Stages the program's windows with sample rows and fields and saves each as a PNG file. main()
// first redirects the program folder, the home folder and the service hosts, then calls
// mainWindow(), dialogs() once for each language, and iconSheet(). Their results are joined so
// that a picture that fails does not keep the later ones from being tried, but still makes the
// exit status 1. Pictures of windows go through save(), which relies on settle(): ten rounds of
// event handling with pauses of 5 ms let layout, painting and language changes finish before the
// window is grabbed.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

bool write(const QPixmap &picture, const QDir &folder, const QByteArray &name)
{
    const QString path = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    // The picture format follows from the .png suffix. Paths written are listed on stdout,
    // failures on stderr.
    if (!picture.save(path)) {
        std::fprintf(stderr, "parcelo-screenshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The window's picture; with wholeScreen, also the screen it lies on as
// "screen-<name>", to show where it opened.
bool save(QWidget &widget, const QDir &folder, const QByteArray &name, bool wholeScreen = false)
{
    widget.show();
    // Active, as in use: the control that has the focus shows it.
    widget.activateWindow();
    // Activation is up to the window system. The wait ends after 100 rounds of at least 50 ms,
    // some five seconds, and the picture is then taken of the inactive window.
    for (int i = 0; i < 100 && !widget.isActiveWindow(); ++i)
        settle();
    // Needed even if the window was active at once, so that what activation changed is painted.
    settle();
    bool ok = write(widget.grab(), folder, name);
    // Window 0 stands for the whole screen. The call comes before "&& ok", so this picture is
    // tried even when the first could not be written.
    if (wholeScreen && widget.screen())
        ok = write(widget.screen()->grabWindow(0), folder, "screen-" + name) && ok;
    return ok;
}

// Looks for both the type and the object name. A widget that was renamed or changed its type ends
// the tool here, so callers use the pointer without a check.
template <typename T> T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("parcelo-screenshot: no %s", name);
    return found;
}

void fillQueue(QueueModel &queue)
{
    // The first size, 700 MiB, is repeated in mainWindow(), where 42 % of it counts as sent; the
    // two have to be changed together.
    const std::pair<const char *, uint64_t> files[] = {
        {"/home/jana/Videa/Dovolená 2024/Chorvatsko - pláž.mp4", 734003200},
        {"/home/jana/Dokumenty/Výroční zpráva.pdf", 2411724},
        {"/home/jana/Obrázky/Štědrý den/IMG_4711.jpg", 3870208},
        {"/home/jana/Hudba/Koncert v parku.flac", 48234496},
        {"/home/jana/Dokumenty/smlouva.odt", 18944},
    };
    // Held until the function returns, so the rows go in as one step for whoever else takes
    // QueueLock.
    LockHold hold(QueueLock);
    for (const auto &[file, size] : files)
        queue.append(QueueRowOf(QString::fromUtf8(file), size));
}

// mainWindow() selects history rows by number and searches for "svatba", which two of these rows
// contain, so their order and names decide what the pictures show. The failed and the stopped
// transfer have no link.
void fillHistory(HistoryModel &history)
{
    const QString sent = Tr("v pořádku");
    history.append(HistoryRowOf(QStringLiteral("14.03.2025 9:12:05"), QStringLiteral("/home/jana/Dokumenty/faktura-03.pdf"),
                    QStringLiteral("http://parcelo.example/f/8h2kq/faktura-03.pdf"), sent));
    history.append(HistoryRowOf(QStringLiteral("14.03.2025 9:14:41"), QStringLiteral("/home/jana/Videa/svatba.mkv"), QString(),
                    Tr("chyba přenosu")));
    history.append(HistoryRowOf(QStringLiteral("14.03.2025 9:20:17"), QStringLiteral("/home/jana/Videa/svatba.mkv"), QString(),
                    Tr("zastaveno")));
    history.append(HistoryRowOf(QStringLiteral("14.03.2025 9:31:58"), QStringLiteral("/home/jana/Obrázky/léto/IMG_0042.jpg"),
                    QStringLiteral("http://parcelo.example/f/p0w3z/IMG_0042.jpg"), sent));
    history.append(HistoryRowOf(QStringLiteral("14.03.2025 9:32:40"), QStringLiteral("/home/jana/Obrázky/léto/IMG_0043.jpg"),
                    QStringLiteral("http://parcelo.example/f/r7m1c/IMG_0043.jpg"), sent));
    // Written while another language was in force.
    history.append(HistoryRowOf(QStringLiteral("02.03.2025 18:03:11"), QStringLiteral("/home/jana/Hudba/demo.ogg"),
                    QStringLiteral("http://parcelo.example/f/a9d4e/demo.ogg"), QStringLiteral("sent")));
}

bool mainWindow(const QDir &folder)
{
    // A start in Czech on the empty program folder, with no upload worker;
    // the background checks find no server.
    const QString settings = ProgramFilePath(SettingsFileName);
    // main() only names the program folder, and opening a file for writing does not create the
    // folders above it.
    QDir().mkpath(QFileInfo(settings).absolutePath());
    QFile stored(settings);
    if (!stored.open(QIODevice::WriteOnly) || stored.write("[global]\r\nlanguage=cs\r\n") < 0)
        return false;
    // Closed before the form is built, so that the language is on disk by the time the settings
    // are read.
    stored.close();
    MainFormSetup setup;
    // Without the worker, the upload switch can be turned on below and no transfer starts.
    setup.UploadWorker = false;
    TMainForm form(std::move(setup));
    form.FormCreate();
    settle(); // the windows retranslate on the language change event

    auto *files = child<QTableView>(form, "GridFiles");
    auto &queueRows = *qobject_cast<QueueModel *>(files->model());
    auto *history = child<QTableView>(form, "GridHistory");
    // The grid shows a view model; new rows go into the history beneath it.
    auto &historyRows = qobject_cast<HistoryViewModel *>(history->model())->history();
    fillQueue(queueRows);
    fillHistory(historyRows);

    // A file in transfer: the switch on, the progress and the status texts.
    child<QAction>(form, "ActionUploadSwitch")->trigger();
    // The 42 here, in the status text and in the totals line below are set separately and have to
    // agree.
    child<QProgressBar>(form, "ProgressBarOneFile")->setValue(42);
    child<QLabel>(form, "StatusPanel0")->setText(Tr("Připojen"));
    // The totals line gets the same speed in bytes, 1843.7 * 1024 = 1887948.8 a second, beside
    // 734003200 * 42 / 100 = 308281344 bytes sent.
    child<QLabel>(form, "StatusPanel1")->setText(Format(Tr("Rychlost: %1.1f kB/s"), {1843.7}));
    child<QLabel>(form, "StatusPanel2")->setText(Format(Tr("Přeneseno: %5u%%"), {42u}));
    child<QLabel>(form, "StatusPanel3")->setText(Format(Tr("Do konce: %s"), {QStringLiteral("00:03:51.204")}));
    // The whole queue's time at that speed, 42 % of the first file out.
    child<QueueTotalsLine>(form, "QueueTotals")->showTransfer(734003200ULL * 42 / 100, 1843.7 * 1024);
    files->setCurrentIndex(queueRows.index(2, 1));
    files->setFocus();
    bool ok = save(form, folder, "mainwindow-queue", true);

    child<QTabWidget>(form, "MainPageControl")->setCurrentIndex(1);
    history->setFocus();
    // Indexes given to a view must come from the model it shows, so they are made from this one
    // and not from historyRows.
    QAbstractItemModel *shown = history->model();
    history->setCurrentIndex(shown->index(3, 0));
    // Comes after setCurrentIndex(), which makes a selection of its own; ClearAndSelect replaces
    // that by rows 3 and 4 over columns 0 to 3.
    history->selectionModel()->select(QItemSelection(shown->index(3, 0), shown->index(4, 3)),
                                      QItemSelectionModel::ClearAndSelect);
    ok = save(form, folder, "mainwindow-history") && ok;

    // Finding: the bar open with a text typed, the rows newest first.
    child<QAction>(form, "ActionHledat")->trigger();
    auto *text = child<QLineEdit>(form, "EditHistoryFilter");
    text->setText(QStringLiteral("svatba"));
    // setText() does not emit this signal, so the Enter key is imitated.
    Q_EMIT text->returnPressed();
    history->horizontalHeader()->setSortIndicator(HistoryModel::ColumnTime, Qt::DescendingOrder);
    // Searching and sorting have moved the rows, so the current one is chosen afresh.
    history->setCurrentIndex(shown->index(0, 0));
    text->setFocus();
    ok = save(form, folder, "mainwindow-history-find") && ok;
    // Turned on for the picture only, and set back before the form is destroyed on return.
    UploadSwitch = false;
    return ok;
}

// Every dialog in the language in force; English ones get the suffix "-en".
bool dialogs(const QDir &folder, const char *suffix)
{
    // Gives "settings" or "settings-en". The return type is spelled out so that a QByteArray
    // results even where adding strings yields an expression that refers to its parts.
    auto name = [suffix](const char *dialog) -> QByteArray { return QByteArray(dialog) + suffix; };
    TFormSettings settings;
    SettingsFields fields;
    fields.LoginName = QStringLiteral("jana.novakova");
    fields.LoginPassword = QStringLiteral("sample password");
    fields.AutoStart = true;
    fields.ProxyUse = true;
    fields.ProxyHost = QStringLiteral("proxy.firma.example");
    fields.ProxyPort = QStringLiteral("3128");
    fields.ProxyUserName = QStringLiteral("jnovakova");
    fields.ProxyPassword = QStringLiteral("sample");
    fields.MaxBaud = QStringLiteral("512");
    fields.Retries = 3;
    settings.fill(fields);
    settings.setProxyItems();
    bool ok = save(settings, folder, name("settings"), true);

    TFormInfo info;
    info.FillInfo(QStringLiteral("http://parcelo.example/f/p0w3z/IMG_0042.jpg\r\n"
                                 "http://parcelo.example/f/r7m1c/IMG_0043.jpg\r\n"
                                 "\r\n"
                                 "http://parcelo.example/f/8h2kq/faktura-03.pdf\r\n"));
    ok = save(info, folder, name("information")) && ok;

    TAboutBox about;
    ok = save(about, folder, name("about")) && ok;

    TFormUpdate update;
    update.Fill(QStringLiteral("0.1.0.1"), QStringLiteral("0.2.0.0"),
                {QStringLiteral("0.2.0.0"), QStringLiteral("Soubory se odesílají rychleji."),
                 QStringLiteral("Okna se přizpůsobí většímu písmu.")},
                QStringLiteral("http://download.parcelo.example/Parcelo_Uploader-linux.tar.gz"));
    ok = save(update, folder, name("update")) && ok;

    TShutdownDlg shutdown;
    shutdown.SetCountdown(ShutdownCountdown);
    ok = save(shutdown, folder, name("shutdown")) && ok;
    return ok;
}

// The program's own ten pictures at 16 and 32 pixels, enabled and disabled.
bool iconSheet(const QDir &folder)
{
    const qreal ratio = qApp->devicePixelRatio();
    // Each icon gets a column of 40: 32 for the largest size and 8 of space, with 8 more at the
    // edge. Ten icons make 408 by 128, or 816 by 256 real pixels at a ratio of 2.
    QPixmap sheet(QSize(ActionIconCount * 40 + 8, 128) * ratio);
    // From here on the painter counts in logical pixels, so the positions below hold at any ratio.
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < ActionIconCount; ++i) {
        const QIcon icon = BundledIcon(ActionIcon(i));
        const int x = 8 + i * 40;
        icon.paint(&painter, QRect(x, 8, 16, 16));
        icon.paint(&painter, QRect(x, 32, 16, 16), Qt::AlignCenter, QIcon::Disabled);
        icon.paint(&painter, QRect(x, 56, 32, 32));
        // The bottom row shows what IconFor() gives for the same action, under the bundled
        // picture.
        IconFor(ActionIcon(i)).paint(&painter, QRect(x, 104, 16, 16));
    }
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    const QString path = folder.filePath(QStringLiteral("icons.png"));
    std::printf("%s\n", qPrintable(path));
    return sheet.save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: parcelo-screenshot OUTPUT-FOLDER\n");
        return 2;
    }
    // Never the user's own program folder, keyring or hosts.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // Set before QApplication exists, so that nothing it starts reads the user's own values.
    // scratch is declared before app, so the folder is removed only after the application is gone.
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("program"))));
    qputenv("HOME", QFile::encodeName(scratch.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    qputenv("PARCELO_API_HOST", "127.0.0.1:9");
    qputenv("PARCELO_DISTRIBUTION_HOST", "127.0.0.1:9");

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parcelo-uploader"));

    // The pointer away from the windows, so no link shows its hover look.
    QCursor::setPos(0, 0);
    const QDir folder(QFile::decodeName(argv[1]));
    // mkpath() also succeeds for a folder that already exists, so a second run can write into the
    // same one.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "parcelo-screenshot: cannot create %s\n", argv[1]);
        return 1;
    }
    // Has to come first: the Czech of the first set of dialogs comes from the settings file
    // written in there.
    bool ok = mainWindow(folder);
    ok = dialogs(folder, "") && ok;
    SwitchLanguage(QStringLiteral("en"));
    ok = dialogs(folder, "-en") && ok;
    ok = iconSheet(folder) && ok;
    return ok ? 0 : 1;
}
