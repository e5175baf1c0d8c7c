// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProxyStyle>

// User-interface thread only.

// The application's style for a menu bar, with one difference: a separator
// in the bar moves the menus after it to the bar's right end.
class MenuBarStyle : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarStyle)

public:
    MenuBarStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
