#pragma once

#include <QLabel>
#include <QUrl>

// A link drawn as blue text that is underlined under the pointer and opens
// its address in the web browser when clicked, or with Enter or Space when
// it has the keyboard focus. The text is always plain text.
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

Q_SIGNALS:
    // Emitted after a click; the address has been handed to the browser.
    void activated();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void open();
    void setUnderlined(bool on);

    QUrl target;
    bool alwaysUnderlined = false;
};
