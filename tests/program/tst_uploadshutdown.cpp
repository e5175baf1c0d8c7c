// SPDX-License-Identifier: GPL-3.0-or-later

// The upload worker's hand-over to the switch-off offer, with the real
// worker and main window and dbusmock's logind on a private system bus.

#include "core/definitions.h"
#include "core/historymodel.h"
#include "core/uithreadcall.h"
#include "intake/fileintake.h"
#include "support/dialoganswerer.h"
#include "support/logindmock.h"
#include "support/mainformaccess.h"
#include "support/standin.h"
#include "support/testfiles.h"
#include "ui/mainform.h"
#include "upload/threadupload.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Title = QStringLiteral("Vypnutí systému");
const QString PowerOffCall = QStringLiteral("PowerOff(true)");
const QString CanPowerOffCall = QStringLiteral("CanPowerOff()");

} // namespace

class TestUploadShutdown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void offeredAtTheNextPassAndAnsweredOnce();
    void nothingShownWithoutTheRequest();
    void offeredOnceTheQueueHasBeenSent();

private:
    void openWindow(const QString &serviceHost = {});
    QAction *mark() const { return form->findChild<QAction *>(QStringLiteral("ActionShutdownAfter")); }
    const TThreadUpload *worker() const { return TMainForm::TestAccess::uploadWorker(*form); }

    // Answers the countdown with the button and notes the pass it came in.
    DialogAnswerer::Action answer(const char *button)
    {
        return [this, button](QDialog *dialog) {
            passOfTheOffer = worker()->Passes();
            markWhileShown = mark()->isChecked();
            if (auto *b = dialog->findChild<QPushButton *>(QString::fromLatin1(button)))
                b->click();
            else
                dialog->reject();
        };
    }

    std::unique_ptr<LogindMock> logind;
    QTemporaryDir home;
    std::unique_ptr<DialogAnswerer> answers;
    std::unique_ptr<TMainForm> form;
    uint64_t passOfTheOffer = 0;
    bool markWhileShown = false;
};

void TestUploadShutdown::initTestCase()
{
    // Before anything in the process touches the system bus.
    logind = std::make_unique<LogindMock>();
    QVERIFY2(logind->isReady(), "dbusmock's logind did not start");
    QVERIFY(home.isValid());
    qputenv("PARCELO_UPLOADER_HOME", QFile::encodeName(home.filePath(QStringLiteral("program"))));
}

void TestUploadShutdown::init()
{
    QDir(home.filePath(QStringLiteral("program"))).removeRecursively();
    ResetProgramState();
    OpenUiThreadCalls();
    answers = std::make_unique<DialogAnswerer>();
    passOfTheOffer = 0;
    markWhileShown = false;
}

void TestUploadShutdown::cleanup()
{
    UploadSwitch = false;
    form.reset();
    answers.reset();
    ResetProgramState();
}

void TestUploadShutdown::openWindow(const QString &serviceHost)
{
    MainFormSetup setup;
    setup.ServiceHost = serviceHost;
    form = std::make_unique<TMainForm>(std::move(setup));
    form->FormCreate();
    form->show();
}

void TestUploadShutdown::offeredAtTheNextPassAndAnsweredOnce()
{
    openWindow();
    QVERIFY(worker() && worker()->isRunning());
    const int calls = logind->calls().count(PowerOffCall);
    const int questions = logind->calls().count(CanPowerOffCall);
    form->findChild<QAction *>(QStringLiteral("ActionUploadSwitch"))->trigger();
    QVERIFY(UploadSwitch);
    // The worker waits for files.
    QTRY_VERIFY(worker()->Waits() > 0);

    // Asked for with sending on and nothing to send: the offer comes in the
    // worker's next pass, with the mark set while it is shown.
    answers->then(answer("ButtonNo"));
    const uint64_t passOfTheRequest = worker()->Passes();
    const uint64_t waitsBeforeTheRequest = worker()->Waits();
    mark()->trigger();
    QVERIFY(ShutdownAfter);
    QVERIFY(mark()->isChecked());
    QTRY_COMPARE(answers->shown, QStringList{Title});
    QVERIFY2(passOfTheOffer <= passOfTheRequest + 1,
             qPrintable(QStringLiteral("asked in pass %1, shown in pass %2").arg(passOfTheRequest).arg(passOfTheOffer)));
    QVERIFY(markWhileShown);
    // "Ne": the request is used up, its mark goes, and it is not offered again.
    QTRY_VERIFY(!ShutdownAfter);
    QTRY_VERIFY(!mark()->isChecked());
    // The pass of the offer has ended and the worker waits for work again.
    QTRY_VERIFY(worker()->Waits() > waitsBeforeTheRequest);
    QCOMPARE(answers->shown.size(), 1);

    // Asked for again and answered "Ano": now logind is asked, once. Its
    // calls arrive in order, so the earlier "Ne" made none.
    answers->then(answer("ButtonYes"));
    mark()->trigger();
    QTRY_COMPARE(answers->shown.size(), 2);
    QTRY_COMPARE(logind->calls().count(PowerOffCall), calls + 1);
    QCOMPARE(logind->calls().count(CanPowerOffCall), questions + 1);
    QTRY_VERIFY(!ShutdownAfter);
    QTRY_VERIFY(!mark()->isChecked());
    QVERIFY(UploadSwitch); // files added later still go out
    QCOMPARE(answers->unexpected, 0);
}

void TestUploadShutdown::nothingShownWithoutTheRequest()
{
    openWindow();
    const QStringList before = logind->calls();
    form->findChild<QAction *>(QStringLiteral("ActionUploadSwitch"))->trigger();
    // The worker has looked and waits for files.
    QTRY_VERIFY(worker()->Waits() > 0);
    QCOMPARE(answers->shown, QStringList());
    QVERIFY(!mark()->isChecked());
    QCOMPARE(logind->calls(), before);
}

void TestUploadShutdown::offeredOnceTheQueueHasBeenSent()
{
    StandIn standIn;
    QVERIFY2(standIn.start({QStringLiteral("--discard"), QStringLiteral("--account"), QStringLiteral("demo:heslo")}),
             qPrintable(standIn.error()));
    openWindow(standIn.host());
    LoginName.set(QStringLiteral("demo"));
    LoginPassword.set(QStringLiteral("heslo"));
    QTemporaryDir files;
    const QString file = MakeFile(files.filePath(QStringLiteral("a.bin")), 20000);
    FileIntake(QueueOf(*form)).AddFiles({file});

    int rowsWhenOffered = -1;
    int queueWhenOffered = -1;
    answers->then([&](QDialog *dialog) {
        rowsWhenOffered = HistoryOf(*form).count();
        queueWhenOffered = QueueCount;
        if (auto *no = dialog->findChild<QPushButton *>(QStringLiteral("ButtonNo")))
            no->click();
        else
            dialog->reject();
    });
    mark()->trigger();
    form->findChild<QAction *>(QStringLiteral("ActionUploadSwitch"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(answers->shown, QStringList{Title}, 20000);
    // First the file went out, then the queue stood empty.
    QCOMPARE(rowsWhenOffered, 1);
    QCOMPARE(queueWhenOffered, 0);
    QCOMPARE(HistoryOf(*form).row(0).Result, QStringLiteral("v pořádku"));
    QTRY_VERIFY(!ShutdownAfter);
    QTRY_VERIFY(!mark()->isChecked());
    QCOMPARE(answers->unexpected, 0);
}

QTEST_MAIN(TestUploadShutdown)
#include "tst_uploadshutdown.moc"
