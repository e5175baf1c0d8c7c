#include "upload/serviceprotocol.h"

#include "core/definitions.h"
#include "core/format.h"
#include "core/programfolder.h"
#include "core/texttrim.h"
#include "core/translate.h"
#include "upload/activitylog.h"
#include "upload/filesource.h"
#include "upload/serviceanswers.h"
#include "upload/transfererror.h"
#include "upload/uploadevents.h"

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
    if (result.notBuilt)
        return Format(Tr("Požadavek nelze sestavit: %s"), {result.errorText});
    if (result.bodyOverCap)
        return Tr("Odpověď serveru je příliš dlouhá.");
    if (result.headerTooLarge)
        return Tr("Hlavička odpovědi serveru je příliš dlouhá.");
    if (result.curlCode != 0)
        return Format(Tr("Nelze se spojit se serverem: %s"), {result.errorText});
    if (result.status == 407)
        return Tr("Proxy server nepřijal přihlašovací údaje.");
    if (result.redirects())
        return Tr("Server odpověděl přesměrováním.");
    return Format(Tr("Server odpověděl chybou HTTP %d."), {result.status});
}

} // namespace

ServiceProtocol::ServiceProtocol(IUploadEvents &events, QString apiHost)
    : Events(events), Host(apiHost.isEmpty() ? ApiHost() : std::move(apiHost)), Http(&events)
{
}

void ServiceProtocol::setProxy(bool use, const QString &host, int32_t port, const QString &userName,
                                const QString &password)
{
    const bool taken = use ? Http.setProxy(host, port, userName, password) : Http.setProxy({}, 0, {}, {});
    if (!taken)
        throw TransferError(Http.problem(), {FailureKind::RequestNotBuilt, 0, Http.problem()});
}

QString ServiceProtocol::uploadAddress(const QString &temporaryId, const QString &userId) const
{
    return Format(QStringLiteral("http://%s/ul/upload.cgi?tmp_sid=%s&user_id=%s"),
                  {Host, temporaryId, queryValue(userId)});
}

bool ServiceProtocol::Login(const QString &name, const QString &password)
{
    UserId.set({});
    const QString url = Format(QStringLiteral("http://%s/login.php?uzivatel=%s&heslo=%s"),
                               {Host, queryValue(name), queryValue(password)});
    const HttpResult result = Http.get(url);
    if (result.failed())
        throw TransferError(loginErrorText(result), result.failure());

    const std::optional<QString> answer = ReadLoginAnswer(result.body);
    if (!answer)
        return false;
    // The identifier goes into every upload's address: one that makes an
    // address libcurl refuses would fail every file without a byte sent.
    if (!Http.takesUrl(uploadAddress(MakeTemporaryId(), *answer)))
        throw TransferError(Tr("Odpověď serveru je příliš dlouhá."),
                            {FailureKind::BadAnswer, result.status, QStringLiteral("the user identifier is too long")});
    UserId.set(*answer);
    return true;
}

bool ServiceProtocol::UploadFile(const QString &path, const QString &userId)
{
    DownloadUrl.clear();
    UploadFailure = {};
    QString logDetail;
    const QString temporaryId = MakeTemporaryId();
    OutcomeText = Tr("chyba přenosu");
    bool done = true;

    {
        FileSource file;
        UploadFailure = file.open(path, [this] { return Events.BreakOffRequested(); });
        if (UploadFailure.kind == FailureKind::BrokenOff) {
            // Stopped while the file system held the opening.
            OutcomeText = Tr("zastaveno");
            done = false;
        } else if (UploadFailure) {
            // A file that cannot be read fails like a connection that cannot be made.
            logDetail = Format(Tr("chyba přenosu (%s)"), {QString()});
        } else {
            Events.SendingFile(file.size());
            const QString partName = PartFileName(path);
            const HttpResult post = Http.postFile(uploadAddress(temporaryId, userId), QStringLiteral("upfile_0"), file,
                                                  partName, PartContentType(partName));
            if (post.brokenOff) {
                OutcomeText = Tr("zastaveno");
                UploadFailure = post.failure();
                done = false;
            } else if (!post.failed()) {
                // Taken in without a redirect: the file stays and is sent again.
                UploadFailure = {FailureKind::NoRedirect, post.status, {}};
                done = false;
            } else {
                const ResultAnswer answer = resultAnswer(post, file);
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

ResultAnswer ServiceProtocol::resultAnswer(const HttpResult &post, const FileSource &file)
{
    // No address to follow, or a page that cannot be fetched, reads as an
    // empty answer.
    if (post.rawLocation.isEmpty() || post.location.isEmpty()) {
        UploadFailure = post.failure();
        if (post.partFailed)
            UploadFailure = file.failure();
        else if (!post.rawLocation.isEmpty())
            UploadFailure = {FailureKind::BadAnswer, post.status, QStringLiteral("the Location cannot be followed")};
        return {};
    }
    const HttpResult page = Http.get(post.location);
    if (page.failed()) {
        UploadFailure = page.failure();
        return {};
    }
    const ResultAnswer answer = ReadResultAnswer(page.body);
    if (!answer.ok)
        UploadFailure = {FailureKind::ServiceRefused, page.status, answer.text};
    return answer;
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
