// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/actionicons.h"

#include <QString>

// Outside any namespace, as Q_INIT_RESOURCE needs. The pictures are a
// resource of a static library, which nothing registers by itself.
static void registerBundledPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace {

const char *const ThemeNames[ActionIconCount] = {
    "list-add", "list-remove", "go-up", "go-down", "media-playback-start",
    "help-about", "preferences-system", "application-exit", "edit-copy", "edit-clear", "media-skip-forward",
};

// The files in src/ui/icons, by role.
const char *const FileNames[ActionIconCount] = {
    "add", "remove", "up", "down", "startstop", "about", "settings", "exit", "copyurl", "clear", "skip",
};

} // namespace

QIcon BundledIcon(ActionIcon role)
{
    registerBundledPictures();
    return QIcon(QStringLiteral(":/icons/") + QLatin1String(FileNames[int(role)]) + QStringLiteral(".svg"));
}

QIcon IconFor(ActionIcon role)
{
    return QIcon::fromTheme(QString::fromLatin1(ThemeNames[int(role)]), BundledIcon(role));
}

QIcon BundledPicture(const QString &fileName)
{
    registerBundledPictures();
    return QIcon(QStringLiteral(":/icons/") + fileName);
}

QIcon BundledProgramIcon()
{
    registerBundledPictures();
    return QIcon(QStringLiteral(":/icons/cz.parcelo.Uploader.svg"));
}
