// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/failure.h"
#include "upload/httpclient.h"
#include "upload/localfiles.h"
#include "upload/retrypolicy.h"
#include "upload/transferlimits.h"

#include <QString>

#include <cstdint>
#include <memory>

class FileSource;
class IUploadEvents;
struct ResultAnswer;

// How an upload ended: one attempt, or the last of its retries.
struct UploadAttempt
{
    enum class End {
        Sent,      // with its address
        Failed,    // it leaves the queue
        Stopped,   // broken off by a stop; it stays in the queue
        Skipped,   // broken off by the user's skip: no record of it, and it goes back to the queue
        Unreached, // the service could not be reached and the caller waits for it: nothing recorded
    };
    End end = End::Failed;
    QString url;      // the download address when sent
    Failure failure;  // why it was not sent; None when it was
    int attempts = 0; // how many were made (none when a stop came before the first)
    int retriesUsed = 0;
    int retries = 0;  // how many the policy allowed
    // Attempts whose whole file the service took and then gave no answer:
    // each may have left a copy there.
    int answersLost = 0;
    // The service took the file in and redirected to its result page.
    bool accepted = false;

    // How many uploads of the file the service may hold.
    int copies() const noexcept { return answersLost + (accepted ? 1 : 0); }
};

// What a file's upload begins with: what earlier tries of the same file
// left (a caller that waited an outage out tries the file again), and
// whether an attempt that cannot reach the service ends the upload
// unrecorded and uncounted, End::Unreached.
struct UploadStart
{
    int attempts = 0;
    int retriesUsed = 0;
    int answersLost = 0;
    bool unreachedEnds = false;
};

// The two exchanges with the service, on the worker's thread through the one
// HTTP client the worker keeps for its life: the login, which turns a name
// and a password into a user identifier, and the upload of one file.
class ServiceProtocol
{
public:
    // apiHost: the service's host with an optional ":port"; ApiHost() when empty.
    explicit ServiceProtocol(IUploadEvents &events, QString apiHost = {},
                             const TransferLimits &limits = TransferLimits::InForce());
    ServiceProtocol(const ServiceProtocol &) = delete;
    ServiceProtocol &operator=(const ServiceProtocol &) = delete;

    // The proxy for the following requests; none when use is false. Throws
    // TransferError, with libcurl's reason, when the settings cannot be
    // used; no request is built until a later call succeeds.
    void setProxy(bool use, const QString &host, int32_t port, const QString &userName, const QString &password);

    // The cookies and the speed cap shared with the protocols of the other
    // uploads going at once. Before the first request.
    void share(std::shared_ptr<HttpShare> with) { Http.share(std::move(with)); }

    // Empties UserId, asks the service, and stores its answer in UserId unless
    // the answer is exactly "ERROR" (then false). A failed exchange (no
    // connection, an error status, a redirect, a proxy that refused the
    // credentials, a break-off, a request that cannot be built) throws
    // TransferError, and so does an answer too long to go into an upload's
    // address.
    bool Login(const QString &name, const QString &password);

    // Login, tried again as the policy allows with the waits in between.
    struct LoginRun
    {
        bool refused = false; // the service answered, with no identifier
        QString problem;      // why the last attempt failed, when it did
        RetriedRun run;
    };
    LoginRun LoginWithRetries(const QString &name, const QString &password, const RetryPolicy &policy,
                              IRetryWaits &waits);

    // Sends the file, trying again as the policy allows with the waits in
    // between, each attempt a new POST with a new temporary identifier. A
    // result page that cannot be read is asked for again (on a new
    // connection, with the policy's waits, at least as often as its retries
    // and for at least the limits' ResultPageSpan), never the file. Once
    // it has ended, and only then, sets OutcomeText, DownloadUrl and
    // UploadFailure, has the status texts reset and the one history row
    // appended, and writes the one activity log entry (none when a stop came
    // before the first attempt, nor for a file the user skipped unless the
    // service may hold a copy of it). Never throws for a network failure or a
    // file that cannot be read. The file is opened without blocking and sent
    // only when it is a regular file; a file system that stalls is left
    // behind at a break-off.
    UploadAttempt UploadFile(const QString &path, const QString &userId, const RetryPolicy &policy,
                             IRetryWaits &waits, const UploadStart &start = {});
    // The same with one attempt and no retry: true when the file is finished
    // with (it leaves the queue), false when it was stopped.
    bool UploadFile(const QString &path, const QString &userId);

    QString OutcomeText;   // "v pořádku", "chyba přenosu" or "zastaveno", translated
    QString DownloadUrl;   // empty unless the upload succeeded
    Failure UploadFailure; // why the last upload did not succeed; None when it did

private:
    // One attempt at the file, without any record of it.
    UploadAttempt SendFile(const QString &path, const QString &userId, const RetryPolicy &policy,
                           IRetryWaits &waits);
    QString uploadAddress(const QString &temporaryId, const QString &userId) const;
    ResultAnswer resultAnswer(const HttpResult &post, const FileSource &file, UploadAttempt &attempt,
                              const RetryPolicy &policy, IRetryWaits &waits);
    // The ended upload's row, entry and fields.
    void recordUpload(const QString &path, const UploadAttempt &upload);

    IUploadEvents &Events;
    QString Host;
    const TransferLimits Limits;
    HttpClient Http;
    // Which files this thread opens and reads itself.
    LocalFiles Local;
};

// Why the upload failed, in the language in force, with "pokus 2/3" when
// retries were made and a note when an earlier attempt may have left a copy
// at the service: what the log's brackets and the history's tooltip say.
QString UploadFailureText(const UploadAttempt &upload);

// What the row of an ended upload says beside its result: why it failed;
// for a file sent, or stopped, that the service may hold copies of it; empty
// otherwise.
QString UploadReasonText(const UploadAttempt &upload);

// The identifier of one upload: 33 characters drawn from the digits and the
// letters "a" to "v".
QString MakeTemporaryId();

// The name the file part carries: the path's last component without the
// blanks and control characters around it.
QString PartFileName(const QString &path);

// The part's media type, looked up by the name's extension in lower case.
QString PartContentType(const QString &fileName);
