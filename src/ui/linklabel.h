// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>
#include <QUrl>

// User-interface thread only.

// A link drawn as blue text that is underlined under the pointer and opens
// its address in the web browser when clicked, or with Enter or Space when
// it has the keyboard focus. The text is always plain text. It shows a
// focus mark when reached by the keyboard, and screen readers know it as a
// link whose description is its address.
class LinkLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkLabel)

public:
    explicit LinkLabel(QWidget *parent = nullptr);

    void setAddress(const QUrl &address);
    // Underlined all the time, not only under the pointer.
    void setAlwaysUnderlined(bool on);
    QUrl address() const { return target; }

    // What a click, Enter or Space does (also a screen reader's "press").
    void open();

Q_SIGNALS:
    // Emitted after a click; the address has been handed to the browser.
    void activated();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setUnderlined(bool on);

    QUrl target;
    bool alwaysUnderlined = false;
};
