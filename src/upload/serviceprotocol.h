#pragma once

#include "upload/failure.h"
#include "upload/httpclient.h"

#include <QString>

#include <cstdint>

class FileSource;
class IUploadEvents;
struct ResultAnswer;

// The two exchanges with the service, on the worker's thread through the one
// HTTP client the worker keeps for its life: the login, which turns a name
// and a password into a user identifier, and the upload of one file.
class ServiceProtocol
{
public:
    // apiHost: the service's host with an optional ":port"; ApiHost() when empty.
    explicit ServiceProtocol(IUploadEvents &events, QString apiHost = {});
    ServiceProtocol(const ServiceProtocol &) = delete;
    ServiceProtocol &operator=(const ServiceProtocol &) = delete;

    // The proxy for the following requests; none when use is false. Throws
    // TransferError, with libcurl's reason, when the settings cannot be
    // used; no request is built until a later call succeeds.
    void setProxy(bool use, const QString &host, int32_t port, const QString &userName, const QString &password);

    // Empties UserId, asks the service, and stores its answer in UserId unless
    // the answer is exactly "ERROR" (then false). A failed exchange (no
    // connection, an error status, a redirect, a proxy that refused the
    // credentials, a break-off, a request that cannot be built) throws
    // TransferError, and so does an answer too long to go into an upload's
    // address.
    bool Login(const QString &name, const QString &password);

    // Sends the file and sets OutcomeText and DownloadUrl; has the status
    // texts reset and the history row appended, and writes the activity log
    // entry. True when the file is finished with (it leaves the queue); false
    // for a stopped transfer and for an answer that did not redirect. Never
    // throws for a network failure or a file that cannot be read. The file
    // is opened without blocking and sent only when it is a regular file; a
    // file system that stalls is left behind at a break-off.
    bool UploadFile(const QString &path, const QString &userId);

    QString OutcomeText;   // "v pořádku", "chyba přenosu" or "zastaveno", translated
    QString DownloadUrl;   // empty unless the upload succeeded
    Failure UploadFailure; // why the last upload did not succeed; None when it did

private:
    QString uploadAddress(const QString &temporaryId, const QString &userId) const;
    ResultAnswer resultAnswer(const HttpResult &post, const FileSource &file);

    IUploadEvents &Events;
    QString Host;
    HttpClient Http;
};

// The identifier of one upload: 33 characters drawn from the digits and the
// letters "a" to "v".
QString MakeTemporaryId();

// The name the file part carries: the path's last component without the
// blanks and control characters around it.
QString PartFileName(const QString &path);

// The part's media type, looked up by the name's extension in lower case.
QString PartContentType(const QString &fileName);
