#include "upload/serviceprotocol.h"

#include "core/definitions.h"
#include "core/format.h"
#include "core/programfolder.h"
#include "core/texttrim.h"
#include "core/translate.h"
#include "upload/activitylog.h"
#include "upload/serviceanswers.h"
#include "upload/transfererror.h"
#include "upload/uploadevents.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrl>

namespace {

// Texts go into the query as UTF-8 with every reserved character escaped,
// so "&", "=", "#" and blanks reach the service as they were typed.
QString queryValue(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString loginErrorText(const HttpResult &result)
{
    if (result.brokenOff)
        return Tr("Přihlášení bylo přerušeno.");
    if (result.bodyOverCap)
        return Tr("Odpověď serveru je příliš dlouhá.");
    if (result.curlCode != 0)
        return Format(Tr("Nelze se spojit se serverem: %s"), {result.errorText});
    if (result.status == 407)
        return Tr("Proxy server nepřijal přihlašovací údaje.");
    if (result.status < 200 || result.status > 299)
        return Format(Tr("Server odpověděl chybou HTTP %d."), {result.status});
    return Tr("Server odpověděl přesměrováním.");
}

} // namespace

ServiceProtocol::ServiceProtocol(IUploadEvents &events, QString apiHost)
    : Events(events), Host(apiHost.isEmpty() ? ApiHost() : std::move(apiHost)), Http(&events)
{
}

void ServiceProtocol::setProxy(bool use, const QString &host, int32_t port, const QString &userName,
                                const QString &password)
{
    if (use)
        Http.setProxy(host, port, userName, password);
    else
        Http.setProxy({}, 0, {}, {});
}

bool ServiceProtocol::Login(const QString &name, const QString &password)
{
    UserId.set({});
    const QString url = Format(QStringLiteral("http://%s/login.php?uzivatel=%s&heslo=%s"),
                               {Host, queryValue(name), queryValue(password)});
    const HttpResult result = Http.get(url);
    if (result.failed())
        throw TransferError(loginErrorText(result), result.brokenOff, result.status);

    const std::optional<QString> answer = ReadLoginAnswer(result.body);
    if (!answer)
        return false;
    UserId.set(*answer);
    return true;
}

bool ServiceProtocol::UploadFile(const QString &path, const QString &userId)
{
    DownloadUrl.clear();
    QString logDetail;
    const QString temporaryId = MakeTemporaryId();
    OutcomeText = Tr("chyba přenosu");
    bool done = true;

    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            // A file that cannot be read fails like a connection that cannot be made.
            logDetail = Format(Tr("chyba přenosu (%s)"), {QString()});
        } else {
            const QString partName = PartFileName(path);
            const QString url = Format(QStringLiteral("http://%s/ul/upload.cgi?tmp_sid=%s&user_id=%s"),
                                       {Host, temporaryId, queryValue(userId)});
            const HttpResult post =
                Http.postFile(url, QStringLiteral("upfile_0"), file, partName, PartContentType(partName));
            if (post.brokenOff) {
                OutcomeText = Tr("zastaveno");
                done = false;
            } else if (!post.failed()) {
                // Taken in without a redirect: the file stays and is sent again.
                done = false;
            } else {
                const ResultAnswer answer = resultAnswer(post);
                if (answer.ok) {
                    DownloadUrl = answer.address;
                    OutcomeText = Tr("v pořádku");
                    logDetail = Format(Tr("v pořádku - %s"), {DownloadUrl});
                } else {
                    logDetail = Format(Tr("chyba přenosu (%s)"), {answer.text});
                }
            }
        }
    }

    Events.ResetStatusTexts();
    Events.AppendHistoryRow(path, DownloadUrl, OutcomeText);
    // A failure loses the entry; the upload's result stands.
    (void)AppendLogEntry(ProgramFilePath(ActivityLogFileName), QStringLiteral("upload"),
                         Format(Tr("%s - %s"), {path, logDetail}));
    return done;
}

ResultAnswer ServiceProtocol::resultAnswer(const HttpResult &post)
{
    // No address to follow, or a page that cannot be fetched, reads as an
    // empty answer.
    if (post.rawLocation.isEmpty() || post.location.isEmpty())
        return {};
    const HttpResult page = Http.get(post.location);
    if (page.failed())
        return {};
    return ReadResultAnswer(page.body);
}

QString MakeTemporaryId()
{
    // The service's identifiers: 33 characters, each one of the first 32 of
    // the digits and the small letters, so "w" to "z" never occur.
    static constexpr int Length = 33;
    static constexpr char Alphabet[] = "0123456789abcdefghijklmnopqrstuv";
    static constexpr int AlphabetSize = int(sizeof Alphabet - 1);
    QRandomGenerator *random = QRandomGenerator::system();
    QString id;
    id.reserve(Length);
    for (int i = 0; i < Length; ++i)
        id += QLatin1Char(Alphabet[random->bounded(AlphabetSize)]);
    return id;
}

QString PartFileName(const QString &path)
{
    return TrimmedOfControls(QFileInfo(path).fileName()).toString();
}

QString PartContentType(const QString &fileName)
{
    static const QString fallback = QStringLiteral("application/octet-stream");
    // Only the extension counts: whole-name patterns such as "README*" or
    // "*.tar.gz" in the database are not used.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return fallback;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + fileName.mid(dot).toLower(),
                                                           QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : fallback;
}
