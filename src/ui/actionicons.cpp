#include "ui/actionicons.h"

#include <QApplication>
#include <QStyle>

QIcon IconFor(ActionIcon role)
{
    struct Choice
    {
        const char *themeName;
        QStyle::StandardPixmap fallback;
    };
    static constexpr Choice choices[] = {
        {"list-add", QStyle::SP_FileDialogNewFolder},
        {"list-remove", QStyle::SP_DialogDiscardButton},
        {"go-up", QStyle::SP_ArrowUp},
        {"go-down", QStyle::SP_ArrowDown},
        {"media-playback-start", QStyle::SP_MediaPlay},
        {"help-about", QStyle::SP_MessageBoxInformation},
        {"preferences-system", QStyle::SP_FileDialogDetailedView},
        {"application-exit", QStyle::SP_DialogCloseButton},
        {"edit-copy", QStyle::SP_FileDialogContentsView},
        {"edit-clear", QStyle::SP_DialogResetButton},
    };
    const Choice &choice = choices[int(role)];
    return QIcon::fromTheme(QString::fromLatin1(choice.themeName),
                            QApplication::style()->standardIcon(choice.fallback));
}
