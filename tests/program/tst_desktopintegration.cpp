// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a desktop of the test's own (Xvfb and a private
// session bus): desktop notifications through python3-dbusmock's
// notification daemon, the tray icon through a StatusNotifierWatcher mock
// (its item's properties and its dbusmenu read over D-Bus), and the
// launcher's progress recorded off the bus. The test itself runs on the same
// X server, so it reads the clipboard the program fills.

#include "support/desktopsession.h"
#include "support/programrun.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "ui/trayicon.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

DesktopSession *desktop = nullptr;

// One entry of the tray's dbusmenu.
struct MenuEntry
{
    int id = 0;
    QString label;
    QString toggleType;
    int toggleState = -1;
    bool enabled = true;
};

enum class Picture { Idle, Sending, Error, Unknown };

// Tells the three pictures apart by their badge: green while sending, red
// after a failure, none when idle.
Picture classify(const QImage &image)
{
    int green = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() < 200)
                continue;
            if (c.green() > 120 && c.red() < 90 && c.blue() < 90)
                ++green;
            if (c.red() > 160 && c.green() < 90 && c.blue() < 90)
                ++red;
        }
    const int enough = image.width() * image.height() / 40;
    if (green >= enough && red < enough)
        return Picture::Sending;
    if (red >= enough && green < enough)
        return Picture::Error;
    if (green < enough && red < enough)
        return Picture::Idle;
    return Picture::Unknown;
}

// The item's address-book: where the program's StatusNotifierItem lives.
QString itemService()
{
    const QStringList items = desktop->registeredItems();
    return items.isEmpty() ? QString() : items.last();
}

QVariant itemProperty(const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return DesktopSession::plain(reply.arguments().first());
}

// The largest of the item's pictures (ARGB32 in network byte order).
QImage itemPicture()
{
    QImage best;
    for (const QVariant &entry : itemProperty(QStringLiteral("IconPixmap")).toList()) {
        const QVariantList fields = entry.toList();
        if (fields.size() != 3)
            continue;
        const int width = fields[0].toInt(), height = fields[1].toInt();
        QByteArray bytes;
        for (const QVariant &b : fields[2].toList())
            bytes.append(char(b.toUInt()));
        if (bytes.size() != width * height * 4 || width <= best.width())
            continue;
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + (y * width + x) * 4;
                image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
            }
        best = image;
    }
    return best;
}

Picture itemState()
{
    const QImage picture = itemPicture();
    return picture.isNull() ? Picture::Unknown : classify(picture);
}

// The tooltip's text (the structure's title).
QString itemToolTip()
{
    const QVariantList fields = itemProperty(QStringLiteral("ToolTip")).toList();
    return fields.size() == 4 ? fields[2].toString() + fields[3].toString() : QString();
}

QList<MenuEntry> menuEntries()
{
    const QString path = itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QDBusMessage layout = QDBusMessage::createMethodCall(itemService(), path.isEmpty() ? QStringLiteral("/MenuBar") : path,
                                                         QStringLiteral("com.canonical.dbusmenu"),
                                                         QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(layout);
    QList<MenuEntry> entries;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return entries;
    const QVariantList root = DesktopSession::plain(reply.arguments().at(1)).toList();
    if (root.size() != 3)
        return entries;
    for (const QVariant &child : root[2].toList()) {
        const QVariantList item = DesktopSession::plain(child).toList();
        if (item.size() != 3)
            continue;
        const QVariantMap properties = item[1].toMap();
        if (properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
            continue;
        MenuEntry entry;
        entry.id = item[0].toInt();
        entry.label = properties.value(QStringLiteral("label")).toString();
        entry.toggleType = properties.value(QStringLiteral("toggle-type")).toString();
        entry.toggleState = properties.value(QStringLiteral("toggle-state"), -1).toInt();
        entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
        entries << entry;
    }
    return entries;
}

QStringList menuLabels()
{
    QStringList labels;
    for (const MenuEntry &entry : menuEntries())
        labels << entry.label;
    return labels;
}

// Chooses the entry with this label, as the tray's host does on a click.
bool clickMenu(const QString &label)
{
    for (const MenuEntry &entry : menuEntries()) {
        if (entry.label != label)
            continue;
        QDBusMessage event = QDBusMessage::createMethodCall(
            itemService(), itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
            QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        event << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
        return QDBusConnection::sessionBus().call(event).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

// Runs a command and gives its output's first line.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The name of the window with the keyboard focus on the X server.
QString focusedWindowName()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
}

// The close box of the program's window, as a window manager passes it on.
bool closeWindowByItsBox()
{
    const QString id = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                      QStringLiteral("--name"), QStringLiteral("^Parcelo Uploader v\\.")});
    if (id.isEmpty())
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(id.toUInt());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
    return true;
}

} // namespace

// Records the launcher's Update signals as they arrive.
class LauncherRecorder : public QObject
{
    Q_OBJECT

public:
    struct Update
    {
        qint64 atMs = 0;
        QString uri;
        QVariantMap properties;
    };

    LauncherRecorder()
    {
        clock.start();
        QDBusConnection::sessionBus().connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                              QStringLiteral("Update"), this, SLOT(received(QDBusMessage)));
    }
    ~LauncherRecorder() override
    {
        QDBusConnection::sessionBus().disconnect(QString(), QString(),
                                                 QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                 QStringLiteral("Update"), this, SLOT(received(QDBusMessage)));
    }

    QList<Update> updates;

private Q_SLOTS:
    void received(const QDBusMessage &message)
    {
        if (message.arguments().size() != 2)
            return;
        updates << Update{clock.elapsed(), message.arguments().at(0).toString(),
                          DesktopSession::plain(message.arguments().at(1)).toMap()};
    }

private:
    QElapsedTimer clock;
};

class TestDesktopIntegration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void trayPicturesTellStatesApart();
    void sendingAsTheDesktopSeesIt_data();
    void sendingAsTheDesktopSeesIt();
    void refusedLoginIsNotified();
    void closeBoxHidesToTheTray();
    void withoutDesktopServices();

private:
    // The program folder: settings, and the queue of the files given.
    bool prepare(const QByteArray &settings, const QStringList &files);
    QProcessEnvironment programEnvironment() const;
    void startProgram();
    bool waitForItem();
    // Ends the program by its own "Konec" in the tray; true with status 0.
    bool exitThroughTray();

    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<ProgramHome> home;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<QProcess> program;
};

void TestDesktopIntegration::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QDir().mkpath(scratch->filePath(QStringLiteral("run")));
    QFile::setPermissions(scratch->filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                        | QFileDevice::ExeOwner);
    home = std::make_unique<ProgramHome>(scratch->path(), scratch->filePath(QStringLiteral("run")));
    standIn = std::make_unique<StandIn>();
    program = std::make_unique<QProcess>();
}

void TestDesktopIntegration::cleanup()
{
    StopPeer(*program);
    program.reset();
    standIn.reset();
    desktop->stopNotifications();
    home.reset();
    scratch.reset();
}

bool TestDesktopIntegration::prepare(const QByteArray &settings, const QStringList &files)
{
    QByteArray queue;
    for (const QString &file : files)
        queue += file.toUtf8() + "\r\n";
    return QDir().mkpath(home->programFolder())
           && WriteFileContents(home->programFile("settings.ini"), settings)
           && WriteFileContents(home->programFile("files.dat"), queue);
}

QProcessEnvironment TestDesktopIntegration::programEnvironment() const
{
    QProcessEnvironment env = home->environment();
    if (desktop->onWayland()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), desktop->displayName());
        env.remove(QStringLiteral("DISPLAY"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), desktop->displayName());
    }
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop->address());
    if (standIn->port() > 0)
        env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
    return env;
}

void TestDesktopIntegration::startProgram()
{
    program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    home->start(*program, {}, {}, programEnvironment());
}

bool TestDesktopIntegration::waitForItem()
{
    return QTest::qWaitFor([] { return !itemService().isEmpty() && menuLabels().size() == 5; }, 15000);
}

bool TestDesktopIntegration::exitThroughTray()
{
    return clickMenu(QStringLiteral("_Konec")) && program->waitForFinished(15000)
           && program->exitStatus() == QProcess::NormalExit && program->exitCode() == 0;
}

void TestDesktopIntegration::trayPicturesTellStatesApart()
{
    // The classifier the other tests read the item's picture with, on the
    // program's own pictures at the tray's sizes.
    for (int size : {22, 32, 64}) {
        QCOMPARE(classify(TrayPicture(TrayState::Idle).pixmap(size).toImage()), Picture::Idle);
        QCOMPARE(classify(TrayPicture(TrayState::Sending).pixmap(size).toImage()), Picture::Sending);
        QCOMPARE(classify(TrayPicture(TrayState::Error).pixmap(size).toImage()), Picture::Error);
    }
}

void TestDesktopIntegration::sendingAsTheDesktopSeesIt_data()
{
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<bool>("actions");
    QTest::newRow("with actions") << QStringLiteral("body body-markup actions") << true;
    QTest::newRow("without actions") << QStringLiteral("body") << false;
}

void TestDesktopIntegration::sendingAsTheDesktopSeesIt()
{
    QFETCH(QString, capabilities);
    QFETCH(bool, actions);
    QVERIFY(desktop->startNotifications(capabilities));
    QVERIFY2(standIn->start({QStringLiteral("--account"), QStringLiteral("demo:heslo")}), qPrintable(standIn->error()));
    // The first file goes out at 100 KiB/s for about three seconds; the
    // second is gone by the time it is sent, so it fails.
    const QString first = MakeFile(scratch->filePath(QStringLiteral("first.bin")), 300000);
    const QString gone = MakeFile(scratch->filePath(QStringLiteral("a&b <gone>.bin")), 1000);
    const QString last = MakeFile(scratch->filePath(QStringLiteral("last.bin")), 20000);
    QVERIFY(prepare("[global]\r\nautostart=0\r\n[login]\r\nname=demo\r\npass=heslo\r\n[transfer]\r\nmaxbaud=800\r\n",
                    {first, gone, last}));
    // The one box to come: the question for a file a later start hands over.
    QVERIFY(home->setAnswers({QStringLiteral("Yes")}));
    LauncherRecorder launcher;
    startProgram();
    QVERIFY(waitForItem());

    // Idle, with the window shown: the menu names its entries.
    QCOMPARE(itemState(), Picture::Idle);
    QCOMPARE(menuLabels(), (QStringList{QStringLiteral("Skrýt okno"), QStringLiteral("_Start / Stop"),
                                         QStringLiteral("Přes_kočit"), QStringLiteral("_Po přenosu vypnout"),
                                         QStringLiteral("_Konec")}));
    // Nothing is going out yet that could be skipped.
    QVERIFY(!menuEntries().at(2).enabled);
    QVERIFY(itemToolTip().contains(QStringLiteral("Nic se neodesílá.")));
    // "Po přenosu vypnout" is the window's check item: it toggles from here
    // as from the main menu, and back.
    QCOMPARE(menuEntries().at(3).toggleType, QStringLiteral("checkmark"));
    QCOMPARE(menuEntries().at(3).toggleState, 0);
    QVERIFY(clickMenu(QStringLiteral("_Po přenosu vypnout")));
    QTRY_COMPARE(menuEntries().at(3).toggleState, 1);
    QVERIFY(clickMenu(QStringLiteral("_Po přenosu vypnout")));
    QTRY_COMPARE(menuEntries().at(3).toggleState, 0);

    // Hidden from the tray, so the program is nobody's active window.
    QVERIFY(clickMenu(QStringLiteral("Skrýt okno")));
    QTRY_COMPARE(menuLabels().first(), QStringLiteral("Zobrazit okno"));

    QVERIFY(QFile::remove(gone));
    QVERIFY(clickMenu(QStringLiteral("_Start / Stop")));
    QTRY_COMPARE_WITH_TIMEOUT(itemState(), Picture::Sending, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(itemToolTip().contains(QStringLiteral("first.bin"))
                                 && itemToolTip().contains(QStringLiteral("Přeneseno:")),
                             10000);

    // A failure, then the end of the queue; the icon keeps the failure.
    QTRY_COMPARE_WITH_TIMEOUT(desktop->notifyCalls().size(), 2, 30000);
    QTRY_COMPARE(itemState(), Picture::Error);
    const QList<DesktopSession::Call> notifies = desktop->notifyCalls();
    const QVariantList failed = notifies.at(0).arguments;
    const QVariantList sent = notifies.at(1).arguments;
    QCOMPARE(failed.size(), 8);
    QCOMPARE(failed.at(0).toString(), QStringLiteral("Parcelo Uploader"));
    QCOMPARE(failed.at(1).toUInt(), 0u);
    QCOMPARE(failed.at(3).toString(), QStringLiteral("Chyba přenosu."));
    // Why it failed, on a line of its own: what the history row's tooltip
    // and the activity log's brackets say.
    const QString logged = QString::fromUtf8(FileContents(home->programFile("upload.log")));
    const QRegularExpression why(QStringLiteral("gone>\\.bin - chyba přenosu \\((.+)\\)"));
    const QString reason = why.match(logged).captured(1);
    QVERIFY2(!reason.isEmpty(), qPrintable(logged));
    // A service that reads markup gets the file name's "&", "<" and ">" escaped.
    QCOMPARE(failed.at(4).toString(), capabilities.contains(QStringLiteral("body-markup"))
                                          ? QStringLiteral("Soubor a&amp;b &lt;gone&gt;.bin se nepodařilo odeslat.\n")
                                                + reason.toHtmlEscaped()
                                          : QStringLiteral("Soubor a&b <gone>.bin se nepodařilo odeslat.\n") + reason);
    QCOMPARE(sent.at(3).toString(), QStringLiteral("Odesílání skončilo."));
    // Czech marks in a Czech text, whatever the system's locale (C here).
    QCOMPARE(sent.at(4).toString(), QStringLiteral("Odeslány 2 soubory, celkem 312,5 KiB, 1 chyba."));
    QCOMPARE(sent.at(6).toMap().value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("cz.parcelo.Uploader"));
    const QStringList offered = sent.at(5).toStringList();
    if (actions)
        QCOMPARE(offered, (QStringList{QStringLiteral("default"), QStringLiteral("Zobrazit okno"),
                                       QStringLiteral("copy-urls"), QStringLiteral("Zkopírovat URL")}));
    else
        QVERIFY(offered.isEmpty());

    // The launcher: the progress while sending, at most once a second, with
    // the files left; cleared at the end.
    QTRY_VERIFY_WITH_TIMEOUT(!launcher.updates.isEmpty()
                                 && !launcher.updates.last().properties.value(QStringLiteral("progress-visible")).toBool(),
                             5000);
    const QList<LauncherRecorder::Update> updates = launcher.updates;
    QVERIFY2(updates.size() >= 3, qPrintable(QString::number(updates.size())));
    for (qsizetype i = 0; i < updates.size(); ++i) {
        const LauncherRecorder::Update &u = updates[i];
        QCOMPARE(u.uri, QStringLiteral("application://cz.parcelo.Uploader.desktop"));
        const double progress = u.properties.value(QStringLiteral("progress")).toDouble();
        QVERIFY2(progress >= 0 && progress <= 1, qPrintable(QString::number(progress)));
        const qlonglong count = u.properties.value(QStringLiteral("count")).toLongLong();
        QVERIFY(count >= 0 && count <= 3);
        if (i > 0)
            QVERIFY2(u.atMs - updates[i - 1].atMs >= 900, qPrintable(QString::number(u.atMs - updates[i - 1].atMs)));
        if (i + 1 < updates.size()) {
            QVERIFY(u.properties.value(QStringLiteral("progress-visible")).toBool());
            QVERIFY(count >= 1);
        }
    }
    // The first file's progress was seen moving.
    QVERIFY(std::any_of(updates.begin(), updates.end(), [](const LauncherRecorder::Update &u) {
        const double p = u.properties.value(QStringLiteral("progress")).toDouble();
        return p > 0.05 && p < 0.95 && u.properties.value(QStringLiteral("count")).toLongLong() == 3;
    }));
    // It is the share of the whole queue: it never starts again at 0 for the
    // next file, and it is past the first file's share of the bytes (300000
    // of 321000) once that file has gone.
    for (qsizetype i = 1; i + 1 < updates.size(); ++i) {
        const double before = updates[i - 1].properties.value(QStringLiteral("progress")).toDouble();
        const double now = updates[i].properties.value(QStringLiteral("progress")).toDouble();
        QVERIFY2(now >= before - 0.01, qPrintable(QStringLiteral("%1 after %2").arg(now).arg(before)));
        if (updates[i].properties.value(QStringLiteral("count")).toLongLong() < 3)
            QVERIFY2(now >= 0.9, qPrintable(QString::number(now)));
    }
    QVERIFY(!updates.last().properties.value(QStringLiteral("count-visible")).toBool());

    if (actions) {
        // "Zkopírovat URL" puts this run's addresses on the clipboard, each
        // on a line of its own, as the history's copy does.
        QStringList addresses;
        for (const StandIn::Upload &upload : standIn->uploads())
            addresses << QString::fromUtf8(upload.meta.value(QStringLiteral("result"))).split(QStringLiteral("\r\n")).value(1);
        QCOMPARE(addresses.size(), 2);
        // The daemon numbers its notifications from 1: the failure, then
        // this one. A Wayland desktop without a seat has no clipboard.
        if (!desktop->onWayland()) {
            QVERIFY(desktop->invokeAction(2u, QStringLiteral("copy-urls")));
            QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                         addresses.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        }
        // The notification itself brings the hidden window back, in front
        // (where a window can be active at all).
        QVERIFY(desktop->invokeAction(2u, QStringLiteral("default")));
        QTRY_COMPARE(menuLabels().first(), QStringLiteral("Skrýt okno"));
        if (!desktop->onWayland())
            QTRY_VERIFY(focusedWindowName().startsWith(QStringLiteral("Parcelo Uploader v. ")));

        // With the window active nothing is notified: a file a later start
        // hands over goes out, and the queue runs empty without a word (not
        // even the question for the service's capabilities). The launcher's
        // clearing, which follows the end of the queue, proves the end was
        // seen; the file takes over a second, so the launcher shows it first.
        const qsizetype callsBefore = desktop->notificationCalls().size();
        const qsizetype updatesBefore = launcher.updates.size();
        QProcess later;
        // A desktop hands a start the token that lets it activate a window;
        // the later start passes it to the running program.
        QProcessEnvironment laterEnv = programEnvironment();
        laterEnv.insert(desktop->onWayland() ? QStringLiteral("XDG_ACTIVATION_TOKEN") : QStringLiteral("DESKTOP_STARTUP_ID"),
                        QStringLiteral("parcelo-test-token"));
        home->start(later, {MakeFile(scratch->filePath(QStringLiteral("later.bin")), 150000)}, {}, laterEnv);
        QVERIFY(later.waitForFinished(15000));
        QCOMPARE(later.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(standIn->uploads().size(), 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(launcher.updates.size() >= updatesBefore + 2
                                     && !launcher.updates.last().properties.value(QStringLiteral("progress-visible")).toBool(),
                                 10000);
        // Weston's headless output makes no window active: there the end
        // is notified as for a window in the background.
        if (!desktop->onWayland())
            QCOMPARE(desktop->notificationCalls().size(), callsBefore);
        QCOMPARE(menuLabels().first(), QStringLiteral("Skrýt okno"));
        QTRY_COMPARE(itemState(), Picture::Idle);
    }

    QVERIFY(exitThroughTray());
}

void TestDesktopIntegration::refusedLoginIsNotified()
{
    QVERIFY(desktop->startNotifications(QStringLiteral("body actions")));
    QVERIFY(standIn->start({QStringLiteral("--account"), QStringLiteral("demo:heslo"), QStringLiteral("--refuse-login")}));
    const QString file = MakeFile(scratch->filePath(QStringLiteral("one.bin")), 1000);
    QVERIFY(prepare("[global]\r\nautostart=1\r\n[login]\r\nname=demo\r\npass=spatne\r\n", {file}));
    QVERIFY(home->setAnswers({QStringLiteral("OK")}));
    startProgram();
    QVERIFY(waitForItem());
    QTRY_COMPARE_WITH_TIMEOUT(desktop->notifyCalls().size(), 1, 15000);
    const QVariantList refused = desktop->notifyCalls().first().arguments;
    QCOMPARE(refused.at(3).toString(), QStringLiteral("Nepodařilo se přihlásit."));
    QCOMPARE(refused.at(4).toString(), QStringLiteral("Zadejte v dialogu Nastavení správné údaje."));
    QTRY_COMPARE(itemState(), Picture::Error);
    // The warning box, then the settings dialog, as without a desktop.
    QTRY_VERIFY(home->shownBoxes().size() >= 2);
    QVERIFY(home->shownBoxes().first().startsWith(QStringLiteral("warning OK Nepodařilo se přihlásit.")));
    ::kill(pid_t(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(15000));
    QCOMPARE(program->exitCode(), 0);
}

void TestDesktopIntegration::closeBoxHidesToTheTray()
{
    QVERIFY(desktop->startNotifications(QStringLiteral("body actions")));
    QVERIFY(prepare("[global]\r\nclosetotray=1\r\n", {}));
    startProgram();
    QVERIFY(waitForItem());
    QTRY_VERIFY(!run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^Parcelo Uploader v\\.")})
                     .isEmpty());

    // The close box hides the window; the first time a notification says
    // where it went, the second time nothing.
    QVERIFY(closeWindowByItsBox());
    QTRY_COMPARE(menuLabels().first(), QStringLiteral("Zobrazit okno"));
    QTRY_COMPARE(desktop->notifyCalls().size(), 1);
    QCOMPARE(desktop->notifyCalls().first().arguments.at(3).toString(), QStringLiteral("Parcelo Uploader běží dál."));
    QCOMPARE(program->state(), QProcess::Running);

    // A click on the icon brings it back.
    QDBusMessage activate = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << 0 << 0;
    QCOMPARE(QDBusConnection::sessionBus().call(activate).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(menuLabels().first(), QStringLiteral("Skrýt okno"));
    QVERIFY(closeWindowByItsBox());
    QTRY_COMPARE(menuLabels().first(), QStringLiteral("Zobrazit okno"));
    // "Konec" still ends the program, and the setting is kept.
    QVERIFY(exitThroughTray());
    QCOMPARE(desktop->notifyCalls().size(), 1);
    QFile saved(home->programFile("settings.ini"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("closetotray=1"));
}

void TestDesktopIntegration::withoutDesktopServices()
{
    // A session bus with nobody on it and no X server: the program starts,
    // sends and ends as it always has; the notification it tries to show
    // goes nowhere and nothing is reported.
    QProcess emptyBus;
    emptyBus.setProgram(QStringLiteral("dbus-daemon"));
    emptyBus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address")});
    EndPeerWithTest(emptyBus);
    emptyBus.start();
    QVERIFY(emptyBus.waitForStarted() && emptyBus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(emptyBus.readLine()).trimmed();
    QVERIFY(standIn->start({QStringLiteral("--account"), QStringLiteral("demo:heslo")}));
    const QString file = MakeFile(scratch->filePath(QStringLiteral("plain.bin")), 5000);
    QVERIFY(prepare("[global]\r\nautostart=1\r\nnotifications=1\r\nclosetotray=1\r\n[login]\r\nname=demo\r\npass=heslo\r\n",
                    {file}));
    QProcessEnvironment env = home->environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("PARCELO_API_HOST"), standIn->host());
    program->setProcessChannelMode(QProcess::SeparateChannels);
    home->start(*program, {}, {}, env);
    // The activity log's entry comes after the history row.
    const auto logged = [this] {
        QFile log(home->programFile("upload.log"));
        return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(QStringLiteral("v pořádku"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged(), 15000);
    ::kill(pid_t(program->processId()), SIGTERM);
    QVERIFY(program->waitForFinished(15000));
    QCOMPARE(program->exitCode(), 0);
    QFile history(home->programFile("log.dat"));
    QVERIFY(history.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(history.readAll()).contains(QStringLiteral("\"v pořádku\"")));
    QCOMPARE(QString::fromUtf8(program->readAllStandardError()), QString());
    StopPeer(emptyBus);
    emptyBus.waitForFinished();
}

int main(int argc, char *argv[])
{
    // PARCELO_TEST_COMPOSITOR=weston: the program and the test on a headless Weston.
    const char *compositor = std::getenv("PARCELO_TEST_COMPOSITOR");
    const bool weston = compositor && std::strcmp(compositor, "weston") == 0;
    DesktopSession session;
    if (!session.startBeforeApplication(weston ? DesktopSession::Compositor::Weston : DesktopSession::Compositor::X11)) {
        std::fprintf(stderr, "tst_desktopintegration: no %s or dbus-daemon\n", weston ? "Weston" : "Xvfb");
        return 1;
    }
    desktop = &session;
    QApplication app(argc, argv);
    if (!session.startWatcher()) {
        std::fprintf(stderr, "tst_desktopintegration: the StatusNotifierWatcher mock did not start\n");
        return 1;
    }
    TestDesktopIntegration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopintegration.moc"
