// SPDX-License-Identifier: GPL-3.0-or-later

// settings.ini read by the main window's creation and written first by its
// close. Runs in a throwaway home without a session bus
// (support/session-bus.sh none); the program folder is the home's data folder.

#include "core/definitions.h"
#include "core/programfolder.h"
#include "core/uithreadcall.h"
#include "storage/passwordstore.h"
#include "support/dialoganswerer.h"
#include "support/testfiles.h"
#include "ui/mainform.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Runs the main window through creation and close and compares settings.ini, byte for byte where
// the whole file matters, with the program-wide settings variables in between. init() builds a new
// window for each test but leaves FormCreate() to the test, so that a settings.ini can be put in
// place before it is read. The settings live outside the window, so init() and cleanup() both
// reset them, and the file is removed along with them.
class TestSettingsStartClose : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void creationAppliesTheStoredSettings();
    void closeWritesWhatChangedInTheRun();
    void failedSaveKeepsTheWindowOpen();
    void nothingLoadedNothingWritten();

private:
    QString settingsPath() const { return ProgramFilePath(SettingsFileName); }
    std::unique_ptr<TMainForm> form;
};

void TestSettingsStartClose::initTestCase()
{
    // The tests overwrite and delete settings.ini, so the run must be in the throwaway home; when
    // this fails, Qt Test runs none of the test functions.
    QVERIFY(ProgramFolder().contains(QLatin1String("parcelo-bus.")));
    QVERIFY(EnsureProgramFolder());
}

void TestSettingsStartClose::init()
{
    ResetProgramState();
    Passwords().clear();
    OpenUiThreadCalls();
    QFile::remove(settingsPath());
    form = std::make_unique<TMainForm>();
}

void TestSettingsStartClose::cleanup()
{
    form.reset();
    // failedSaveKeepsTheWindowOpen() may stop with a folder still at this path. QFile::remove()
    // takes away only a file and removeRecursively() only a folder, so both are needed.
    QDir(settingsPath()).removeRecursively();
    QFile::remove(settingsPath());
    ResetProgramState();
}

void TestSettingsStartClose::creationAppliesTheStoredSettings()
{
    QVERIFY(WriteFileContents(settingsPath(), "[global]\r\nautostart=1\r\nlanguage=en\r\n"
                                              "[login]\r\nname=jan\r\npass=heslo\r\n"
                                              "[transfer]\r\nmaxbaud=$20\r\n"));
    form->FormCreate();
    QVERIFY(UploadSwitch);
    QVERIFY(form->findChild<QAction *>(QStringLiteral("ActionLangEN"))->isChecked());
    QCOMPARE(LanguageCode.get(), QStringLiteral("en"));
    QCOMPARE(LoginName.get(), QStringLiteral("jan"));
    QCOMPARE(LoginPassword.get(), QStringLiteral("heslo"));
    // The "$" marks a hexadecimal number: $20 is 2 * 16 + 0 = 32.
    QCOMPARE(MaxBaud.load(), 32);
    QVERIFY(form->findChild<QAction *>(QStringLiteral("ActionSetup"))->isEnabled());
}

void TestSettingsStartClose::closeWritesWhatChangedInTheRun()
{
    // A section the program doesn't know, to show that the save keeps it.
    QVERIFY(WriteFileContents(settingsPath(), "[mine]\r\nkeep=1\r\n"));
    form->FormCreate();
    form->show();
    DialogAnswerer answers;
    // Queued before the action is triggered, so that the answer is ready when the dialog opens.
    answers.then([](QDialog *dialog) {
        auto *speed = dialog->findChild<QLineEdit *>(QStringLiteral("EditMaxBaud"));
        speed->setFocus();
        // Selects the old value, so that the typed 128 replaces it instead of being added to it.
        QTest::keyClick(speed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(speed, QStringLiteral("128"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ButtonOK")), Qt::LeftButton);
    });
    form->findChild<QAction *>(QStringLiteral("ActionSetup"))->trigger();
    QVERIFY(form->close());
    // The unknown section stays in front; the program's own follow with every key, also those left
    // at their defaults, and only maxbaud carries the dialog's value.
    QCOMPARE(FileContents(settingsPath()),
             QByteArray("[mine]\r\nkeep=1\r\n\r\n"
                        "[global]\r\nautostart=0\r\nlanguage=\r\n\r\n"
                        "[login]\r\nname=\r\npass=\r\n\r\n"
                        "[proxy]\r\nuse=0\r\nhost=\r\nport=3128\r\nname=\r\npass=\r\n\r\n"
                        "[transfer]\r\nmaxbaud=128\r\n"));
    QCOMPARE(answers.unexpected, 0);
}

void TestSettingsStartClose::failedSaveKeepsTheWindowOpen()
{
    form->FormCreate();
    form->show();
    // Something that is no file stands where settings.ini belongs.
    QVERIFY(QDir().mkpath(settingsPath() + QStringLiteral("/in-the-way")));
    DialogAnswerer answers;
    answers.thenClick(QMessageBox::Ok);
    QVERIFY(!form->close());
    QCOMPARE(answers.shown, QStringList{QStringLiteral("Unable to write to ") + settingsPath()});
    QCOMPARE(answers.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY(form->isVisible());

    // Once the way is clear, the next close saves and ends.
    QVERIFY(QDir(settingsPath()).removeRecursively());
    QVERIFY(form->close());
    QVERIFY(FileContents(settingsPath()).startsWith("[global]\r\nautostart=0\r\n"));
    QCOMPARE(answers.unexpected, 0);
}

void TestSettingsStartClose::nothingLoadedNothingWritten()
{
    // A window whose creation never ran has read nothing to write back.
    QVERIFY(WriteFileContents(settingsPath(), "[global]\nautostart=1\n"));
    form->show();
    QVERIFY(form->close());
    // Any save would show here: the program writes "\r\n" line ends and further sections, while
    // this file has bare "\n" and one key.
    QCOMPARE(FileContents(settingsPath()), QByteArray("[global]\nautostart=1\n"));
}

QTEST_MAIN(TestSettingsStartClose)
#include "tst_settingsstartclose.moc"
