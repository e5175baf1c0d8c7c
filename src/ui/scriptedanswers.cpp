// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/scriptedanswers.h"

#include "core/posixfile.h"
#include "ui/dialogrunner.h"
#include "ui/missingfilesdialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QStringList>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers dialogs from a text file and logs what they said, so that a run needs nobody at the
// screen. InstallFromEnvironment() checks the file once and gives DialogRunner a responder holding
// a Script. For a message box or a list of missing files, answer() takes the next line through
// nextAnswer(), appends a record to the log and then closes the dialog. The Script counts the
// lines used, so the order of the answers must match the order of those dialogs.
constexpr char MagicLine[] = "parcelo-uploader test answers";
constexpr qsizetype MaxFileSize = 64 * 1024;

// The answers in the file, or nothing when it is not a valid answers file.
std::optional<QStringList> readAnswers(const QByteArray &path)
{
    const FileDescriptor file = FileDescriptor::Open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (!file.isOpen())
        return std::nullopt;
    QByteArray contents;
    struct stat st;
    // Checked on the open descriptor, so the file examined is the file read. Mode 0644 passes;
    // 0664 fails, as its group may write. A file refused here leaves contents empty, and the
    // missing first line then makes the result nullopt.
    if (::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 022) == 0
        && st.st_size <= MaxFileSize) {
        contents.resize(qsizetype(st.st_size));
        // Cut to the count read, in case the file has shrunk since fstat().
        contents.truncate(qsizetype(ReadUpTo(file.get(), contents.data(), size_t(contents.size()))));
    }

    QStringList lines = QString::fromUtf8(contents).split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    if (lines.isEmpty() || lines.takeFirst() != QLatin1String(MagicLine))
        return std::nullopt;
    // Blank lines are no answers and take no turn. A file with only the first line is valid and
    // gives an empty list.
    lines.removeAll(QString());
    return lines;
}

// In one pass: a list of a million files has as many line ends, and
// replacing them one after another would move the text each time.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // The backslash is doubled too, so that a backslash followed by an n in the text stays
    // distinct from a line break.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

const char *kindOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Question:
        return "question";
    case QMessageBox::Warning:
        return "warning";
    case QMessageBox::Critical:
        return "error";
    default:
        return "information";
    }
}

class Script
{
public:
    explicit Script(const QByteArray &answersPath) : answersPath(answersPath), logPath(answersPath + ".log") {}

    void answer(QDialog *dialog)
    {
        if (auto *list = qobject_cast<MissingFilesDialog *>(dialog)) {
            // Answered like a warning: its one button is OK.
            const bool ok = nextAnswer() == QLatin1String("OK");
            record("list", ok ? QStringLiteral("OK") : QStringLiteral("none"),
                   list->text() + QLatin1Char('\n') + list->files().join(QLatin1Char('\n')));
            // Accepted whatever the answer was: it changes only the record, but its line is used
            // up.
            list->accept();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(dialog);
        // Any other dialog is recorded by its title and left open, without using up an answer.
        if (!box) {
            record("dialog", QStringLiteral("-"), dialog->windowTitle());
            return;
        }
        // button() gives null for a button the box lacks, so "Yes" to a box with only OK is
        // recorded as "none" and falls through to the default below.
        const QString wanted = nextAnswer();
        QAbstractButton *button = nullptr;
        if (wanted == QLatin1String("Yes"))
            button = box->button(QMessageBox::Yes);
        else if (wanted == QLatin1String("No"))
            button = box->button(QMessageBox::No);
        else if (wanted == QLatin1String("OK"))
            button = box->button(QMessageBox::Ok);
        // Recorded first: the answer may open the next box.
        record(kindOf(box->icon()), button ? wanted : QStringLiteral("none"), box->text());
        // Without a usable answer, No goes before OK, so a question is declined rather than
        // confirmed.
        if (!button)
            button = box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok);
        if (button)
            button->click();
        else
            box->reject();
    }

private:
    QString nextAnswer()
    {
        // Read anew each time, so answers can be added during the run. Earlier lines must stay, as
        // used is a position: at 2 it picks the third answer. A file no longer valid counts as
        // having none.
        const QStringList answers = readAnswers(answersPath).value_or(QStringList());
        const QString next = used < answers.size() ? answers.at(used) : QString();
        // Counts even when no answer was found: a line added later at a position already passed is
        // not used.
        ++used;
        return next;
    }

    void record(const char *kind, const QString &answer, const QString &text) const
    {
        const QByteArray line = QByteArray(kind) + ' ' + answer.toUtf8() + ' ' + escaped(text).toUtf8() + '\n';
        // When the log cannot be opened the record is dropped and the dialog is still answered.
        const FileDescriptor log =
            FileDescriptor::Open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        // One write per line: a reader never sees half of one.
        if (log.isOpen())
            WriteAll(log.get(), line.constData(), size_t(line.size()));
    }

    const QByteArray answersPath;
    const QByteArray logPath;
    int used = 0;
};

} // namespace

bool ScriptedAnswers::InstallFromEnvironment()
{
    const QByteArray path = qgetenv(VariableName);
    if (path.isEmpty())
        return false;
    // Only validity matters here; the answers read are discarded. An unset or empty variable has
    // already returned without a warning.
    if (!path.startsWith('/') || !readAnswers(path)) {
        qWarning("parcelo-uploader: %s does not name an answers file; the boxes are shown as usual", VariableName);
        return false;
    }
    // Shared, so that copies of the responder advance one and the same count.
    auto script = std::make_shared<Script>(path);
    DialogRunner::setResponder([script](QDialog *dialog) { script->answer(dialog); });
    return true;
}
