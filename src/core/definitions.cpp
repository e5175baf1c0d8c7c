// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/definitions.h"

#include "buildconfig.h"

// Settles the host and update file names the program works with, and returns its shared state to
// the starting values. Each host comes from an environment variable or, failing that, from the
// build constant.
const char UpdateInfoFileName[] = PARCELO_UPDATE_INFO_FILE;
const char SetupFileName[] = PARCELO_SETUP_FILE;

namespace {

QString hostFromEnvironment(const char *variable, const char *buildDefault)
{
    // Blanks are trimmed first, so a variable holding only spaces counts as unset.
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromLatin1(buildDefault) : value;
}

} // namespace

QString ApiHost()
{
    // Read once, on the first call; a later change to the variable has no effect in this process.
    static const QString host = hostFromEnvironment("PARCELO_API_HOST", PARCELO_API_HOST);
    return host;
}

QString DistributionHost()
{
    static const QString host = hostFromEnvironment("PARCELO_DISTRIBUTION_HOST", PARCELO_DISTRIBUTION_HOST);
    return host;
}

void ResetProgramState()
{
    AutoStart = false;
    LanguageCode.set({});
    LoginName.set({});
    LoginPassword.set({});
    ProxyUse = false;
    ProxyHost.set({});
    ProxyPort = 0;
    ProxyUserName.set({});
    ProxyPassword.set({});
    MaxBaud = 0;
    TransferRetries = DefaultTransferRetries;
    TransfersAtOnce = 1;
    Notifications = true;
    CloseToTray = false;
    CopyOnSend = false;

    UploadSizeLimitMB = DefaultUploadSizeLimitMB;
    UploadSizeLimitKnown = true;
    UserId.set({});
    UploadSwitch = false;
    TransferInProgress = false;
    ShutdownAfter = false;
    QueueCount = 0;
    HistoryCount = 0;
}
