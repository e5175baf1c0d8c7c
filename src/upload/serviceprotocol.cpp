// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/serviceprotocol.h"

#include "core/definitions.h"
#include "core/filepath.h"
#include "core/format.h"
#include "core/programfolder.h"
#include "core/texttrim.h"
#include "core/translate.h"
#include "upload/activitylog.h"
#include "upload/filesource.h"
#include "upload/retrypolicy.h"
#include "upload/serviceanswers.h"
#include "upload/transfererror.h"
#include "upload/uploadevents.h"

#include <QHash>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrl>

#include <chrono>
#include <mutex>
#include <stdexcept>

namespace {

// Tells the events that a result page is being read, for as long as it is.
class ReadingResultHold
{
public:
    explicit ReadingResultHold(IUploadEvents &e) : events(e) { events.ReadingResult(true); }
    ~ReadingResultHold() { events.ReadingResult(false); }
    ReadingResultHold(const ReadingResultHold &) = delete;
    ReadingResultHold &operator=(const ReadingResultHold &) = delete;

private:
    IUploadEvents &events;
};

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
    // The program's own words for what went wrong, not libcurl's English:
    // whether the service was reached at all, and what it then failed to do.
    if (result.curlCode != 0) {
        const Failure failure = result.failure();
        if (!failure.connected)
            return Format(Tr("Nelze se spojit se serverem: %s"),
                          {failure.kind == FailureKind::TimedOut ? Tr("vypršel časový limit") : FailureReason(failure)});
        if (failure.kind == FailureKind::TimedOut && failure.timeOut == TimeOut::NoAnswer)
            return Tr("Spojení se serverem bylo navázáno, služba ale neodpověděla.");
        return Format(Tr("Spojení se serverem bylo navázáno, přihlášení se ale nedokončilo: %s"),
                      {FailureReason(failure)});
    }
    if (result.status == 407)
        return result.throughProxy
                   ? Tr("Proxy server nepřijal přihlašovací údaje.")
                   : Tr("Server žádá přihlášení k proxy serveru (HTTP 407), žádný proxy server ale není nastaven.");
    if (result.redirects())
        return Tr("Server odpověděl přesměrováním.");
    return Format(Tr("Server odpověděl chybou HTTP %d."), {result.status});
}

} // namespace

ServiceProtocol::ServiceProtocol(IUploadEvents &events, QString apiHost, const TransferLimits &limits)
    : Events(events), Host(apiHost.isEmpty() ? ApiHost() : std::move(apiHost)), Limits(limits), Http(&events)
{
    // A connection that cannot be made, one on which nothing moves any more,
    // and an answer that never ends, each end as a failure that can be tried
    // again rather than a wait without end. The upload's answer may be long
    // in coming once the service has the whole file: that wait is no stall.
    if (!Http.setTimeouts(Limits.Connect, {}))
        throw std::runtime_error("libcurl refuses the time-outs: " + Http.problem().toStdString());
    Http.setStallLimit(Limits.Stall);
    Http.setAnswerLimits(Limits.AnswerWait, Limits.AnswerDeadline);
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

ServiceProtocol::LoginRun ServiceProtocol::LoginWithRetries(const QString &name, const QString &password,
                                                             const RetryPolicy &policy, IRetryWaits &waits)
{
    LoginRun login;
    login.run = RunWithRetries(policy, waits, [&]() -> Failure {
        login.refused = false;
        login.problem.clear();
        try {
            login.refused = !Login(name, password);
            return {};
        } catch (const TransferError &failure) {
            login.problem = failure.text();
            return failure.failure();
        }
    });
    return login;
}

UploadAttempt ServiceProtocol::SendFile(const QString &path, const QString &userId, const RetryPolicy &policy,
                                        IRetryWaits &waits)
{
    UploadAttempt attempt;
    attempt.attempts = 1;
    Failure &failure = attempt.failure;
    // A new identifier for every attempt: the service takes each POST as an
    // upload of its own.
    const QString temporaryId = MakeTemporaryId();

    FileSource file(&Local);
    failure = file.open(path, [this] { return Events.BreakOffRequested(); });
    if (failure.kind == FailureKind::BrokenOff) {
        // Stopped while the file system held the opening.
        attempt.end = UploadAttempt::End::Stopped;
        return attempt;
    }
    if (failure)
        return attempt; // a file that cannot be read fails like a connection that cannot be made

    Events.SendingFile(file.size());
    const QString partName = PartFileName(path);
    const HttpResult post = Http.postFile(uploadAddress(temporaryId, userId), QStringLiteral("upfile_0"), file,
                                          partName, PartContentType(partName));
    if (post.brokenOff) {
        attempt.end = UploadAttempt::End::Stopped;
        failure = post.failure();
    } else if (!post.failed()) {
        // Taken in without a redirect: nothing says where the file went.
        failure = {FailureKind::NoRedirect, post.status, {}};
        failure.sent = post.sent;
    } else {
        const ResultAnswer answer = resultAnswer(post, file, attempt, policy, waits);
        if (answer.ok) {
            attempt.end = UploadAttempt::End::Sent;
            attempt.url = answer.address;
        }
    }
    // The service had every byte and said nothing: it may keep that copy.
    if (failure.answerLost)
        attempt.answersLost = 1;
    return attempt;
}

UploadAttempt ServiceProtocol::UploadFile(const QString &path, const QString &userId, const RetryPolicy &policy,
                                          IRetryWaits &waits, const UploadStart &start)
{
    UploadAttempt last;
    int answersLost = start.answersLost;
    const RetriedRun run = RunWithRetries(
        policy, waits,
        [&] {
            last = SendFile(path, userId, policy, waits);
            answersLost += last.answersLost;
            return last.failure;
        },
        {start.retriesUsed, start.unreachedEnds});
    last.answersLost = answersLost;
    last.attempts = start.attempts + run.attempts;
    last.retriesUsed = run.retriesUsed;
    last.retries = policy.retries();
    // A stop during a wait stops the file, whatever the attempt before it did.
    if (run.waitBrokenOff)
        last.end = UploadAttempt::End::Stopped;
    // Nothing happened at the service: the file is as it was.
    else if (run.unreached)
        last.end = UploadAttempt::End::Unreached;
    // A skipped file is sent again later, as if this had not been; unless
    // the service may hold a copy of an attempt, which its row says.
    if (last.end == UploadAttempt::End::Stopped && Events.Skipping()) {
        last.end = UploadAttempt::End::Skipped;
        if (last.attempts > 0 && last.copies() > 0)
            recordUpload(path, last);
        else
            Events.ResetStatusTexts();
        return last;
    }
    if (last.attempts > 0 && last.end != UploadAttempt::End::Unreached)
        recordUpload(path, last);
    return last;
}

bool ServiceProtocol::UploadFile(const QString &path, const QString &userId)
{
    // Without retries nothing is waited for.
    class NoWaits : public IRetryWaits
    {
    public:
        bool NetworkGone() const override { return false; }
        bool WaitForNetwork() override { return true; }
        bool WaitBeforeRetry(std::chrono::milliseconds, int, int, const Failure &) override { return false; }
        bool WaitBeforeResultPage(std::chrono::milliseconds) override { return false; }
    } none;
    return UploadFile(path, userId, RetryPolicy(0), none).end != UploadAttempt::End::Stopped;
}

void ServiceProtocol::recordUpload(const QString &path, const UploadAttempt &upload)
{
    DownloadUrl = upload.url;
    UploadFailure = upload.failure;
    QString logDetail;
    const QString reason = UploadReasonText(upload);
    switch (upload.end) {
    case UploadAttempt::End::Sent:
        OutcomeText = Tr("v pořádku");
        logDetail = reason.isEmpty() ? Format(Tr("v pořádku - %s"), {DownloadUrl})
                                     : Format(Tr("v pořádku - %s (%s)"), {DownloadUrl, reason});
        break;
    case UploadAttempt::End::Failed:
        OutcomeText = Tr("chyba přenosu");
        logDetail = Format(Tr("chyba přenosu (%s)"), {reason});
        break;
    case UploadAttempt::End::Stopped:
    case UploadAttempt::End::Skipped:
    case UploadAttempt::End::Unreached: // never recorded
        OutcomeText = Tr("zastaveno");
        break;
    }

    Events.ResetStatusTexts();
    Events.AppendHistoryRow(path, DownloadUrl, OutcomeText, reason);
    // A failure loses the entry; the upload's result stands.
    (void)AppendLogEntry(ProgramFilePath(ActivityLogFileName), QStringLiteral("upload"),
                         Format(Tr("%s - %s"), {path, logDetail}));
}

ResultAnswer ServiceProtocol::resultAnswer(const HttpResult &post, const FileSource &file, UploadAttempt &attempt,
                                           const RetryPolicy &policy, IRetryWaits &waits)
{
    Failure &failure = attempt.failure;
    // No address to follow, or a page that cannot be fetched, reads as an
    // empty answer.
    if (post.rawLocation.isEmpty() || post.location.isEmpty()) {
        failure = post.failure();
        if (post.partFailed)
            failure = file.failure();
        else if (!post.rawLocation.isEmpty())
            failure = {FailureKind::BadAnswer, post.status, QStringLiteral("the Location cannot be followed")};
        return {};
    }
    // The service has the file from here on: only its page is asked for
    // again, never the file.
    attempt.accepted = true;
    const ReadingResultHold reading(Events);
    const auto start = std::chrono::steady_clock::now();
    for (int tries = 1;; ++tries) {
        // A try after a failed one on a new connection: the kept one may be what failed.
        const HttpResult page = Http.get(post.location, HttpClient::DefaultBodyCap, tries > 1);
        if (!page.failed()) {
            const ResultAnswer answer = ReadResultAnswer(page.body);
            if (!answer.ok) {
                // A page that is no text (compressed, binary) says nothing to show.
                failure = answer.readable
                              ? Failure{FailureKind::ServiceRefused, page.status, answer.reason}
                              : Failure{FailureKind::BadAnswer, page.status, QStringLiteral("the result page is no text")};
                failure.resultPage = true;
            } else {
                failure = {};
            }
            return answer;
        }
        failure = page.failure();
        failure.resultPage = true;
        if (page.brokenOff || !RetryPolicy::ResultPageMayPass(failure))
            return {};
        const bool moreByCount = tries <= policy.retries();
        const bool moreByTime = std::chrono::steady_clock::now() - start < Limits.ResultPageSpan;
        if (!moreByCount && !moreByTime)
            return {};
        if (waits.NetworkGone() && !waits.WaitForNetwork())
            return {};
        if (!waits.WaitBeforeResultPage(policy.waitBefore(tries, failure)))
            return {};
    }
}

QString UploadFailureText(const UploadAttempt &upload)
{
    QString reason = FailureReason(upload.failure);
    if (upload.retriesUsed > 0)
        reason = Format(Tr("%s, pokus %d/%d"), {reason, upload.retriesUsed, upload.retries});
    // The last attempt's own reason says it when that one was lost.
    if (upload.answersLost > (upload.failure.answerLost ? 1 : 0))
        reason = Format(Tr("%s; služba mohla uložit i dřívější pokus"), {reason});
    return reason;
}

QString UploadReasonText(const UploadAttempt &upload)
{
    switch (upload.end) {
    case UploadAttempt::End::Sent:
        return upload.answersLost > 0 ? Tr("odesláno; služba mohla uložit i dřívější pokus") : QString();
    case UploadAttempt::End::Failed:
        return UploadFailureText(upload);
    case UploadAttempt::End::Stopped:
    case UploadAttempt::End::Skipped:
        return upload.copies() > 0 ? Tr("zastaveno; služba mohla soubor uložit") : QString();
    case UploadAttempt::End::Unreached:
        break;
    }
    return {};
}

QString MakeTemporaryId()
{
    // The service's identifiers: 33 characters, each one of the first 32 of
    // the digits and the small letters, so "w" to "z" never occur.
    static constexpr int Length = 33;
    static constexpr char Alphabet[] = "0123456789abcdefghijklmnopqrstuv";
    static_assert(sizeof Alphabet - 1 == 32, "five bits a character");
    // Five bits a character, taken from six words of the system's source in
    // one call: a call per character cost more than the rest of a small
    // file's upload where that source is the processor's own.
    quint32 words[(Length * 5 + 31) / 32];
    QRandomGenerator::system()->fillRange(words);
    QString id;
    id.reserve(Length);
    quint64 pool = 0;
    int bits = 0;
    size_t next = 0;
    for (int i = 0; i < Length; ++i) {
        if (bits < 5) {
            pool |= quint64(words[next++]) << bits;
            bits += 32;
        }
        id += QLatin1Char(Alphabet[pool & 31]);
        pool >>= 5;
        bits -= 5;
    }
    return id;
}

QString PartFileName(const QString &path)
{
    // A name that is not UTF-8 goes as it is shown, its bytes written out.
    return ShownPath(TrimmedOfControls(path.section(QLatin1Char('/'), -1)));
}

QString PartContentType(const QString &fileName)
{
    static const QString fallback = QStringLiteral("application/octet-stream");
    // Only the extension counts: whole-name patterns such as "README*" or
    // "*.tar.gz" in the database are not used.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return fallback;
    const QString extension = fileName.mid(dot).toLower();
    // Each extension is looked up once a run: a look-up matches the name
    // against the database's patterns, far more work than the rest of a
    // small file's upload.
    static std::mutex knownMutex;
    static QHash<QString, QString> known;
    {
        std::lock_guard<std::mutex> hold(knownMutex);
        if (const auto found = known.constFind(extension); found != known.cend())
            return *found;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    const QString name = type.isValid() && !type.isDefault() ? type.name() : fallback;
    std::lock_guard<std::mutex> hold(knownMutex);
    // Names with many extensions must not grow it without end.
    if (known.size() >= 4096)
        known.clear();
    known.insert(extension, name);
    return name;
}
