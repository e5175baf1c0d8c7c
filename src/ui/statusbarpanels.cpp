// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/statusbarpanels.h"

#include "core/format.h"
#include "core/translate.h"
#include "ui/accessibletweaks.h"
#include "ui/backdrop.h"
#include "ui/repainthold.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

const SourceText StartTexts[4] = {TrNoop("Odpojen"), TrNoop("Rychlost:"), TrNoop("Přeneseno:"), TrNoop("Do konce:")};
constexpr int DesignedWidths[4] = {70, 150, 150, 120};

// A panel whose new text paints the panel alone: what the status bar and
// the window paint beneath it comes from a pixmap, so a step of a transfer
// no longer paints the status bar and its other items again.
class PanelLabel final : public QLabel
{
public:
    explicit PanelLabel(QWidget *parent) : QLabel(parent) {}

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QLabel::event(event);
        beneath.watch(event);
        return handled;
    }
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            beneath.paint(painter);
        }
        QLabel::paintEvent(event);
    }

private:
    Backdrop beneath{*this};
};

} // namespace

StatusBarPanels::StatusBarPanels(QStatusBar &statusBar, RepaintHold &repaints)
    : QObject(&statusBar), bar(statusBar), hold(repaints)
{
    bar.setObjectName(QStringLiteral("MainStatusBar"));
    for (int i = 0; i < 4; ++i) {
        auto *panel = new PanelLabel(&bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(DesignedWidths[i]);
        panel->setTextFormat(Qt::PlainText);
        bar.addWidget(panel);
        panels[size_t(i)] = panel;
    }
    // What the worker waits for, in the room the panels leave.
    waitPanel = new QLabel(&bar);
    waitPanel->setObjectName(QStringLiteral("StatusPanelWait"));
    waitPanel->setTextFormat(Qt::PlainText);
    bar.addWidget(waitPanel, 1);
    waitPanel->hide();
    // The note takes what room is left; a long one is cut, never widening the window.
    notePanel = new QLabel(&bar);
    notePanel->setObjectName(QStringLiteral("StatusPanelNote"));
    notePanel->setTextFormat(Qt::PlainText);
    notePanel->setMinimumWidth(1);
    notePanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar.addWidget(notePanel, 1);
    notePanel->hide();
    noteTimer = new QTimer(this);
    noteTimer->setObjectName(QStringLiteral("TimerStatusNote"));
    noteTimer->setSingleShot(true);
    connect(noteTimer, &QTimer::timeout, notePanel, [this] {
        notePanel->hide();
        notePanel->clear();
    });
}

void StatusBarPanels::note(const QString &text)
{
    notePanel->setText(text);
    notePanel->setToolTip(text);
    notePanel->show();
    noteTimer->start(NoteMs);
}

void StatusBarPanels::show(const std::array<QString, 4> &texts, const QString &wait)
{
    for (size_t i = 0; i < panels.size(); ++i)
        // A panel is drawn again only when its text changes.
        if (panels[i]->text() != texts[i]) {
            hold.changing(panels[i]);
            panels[i]->setText(texts[i]);
        }
    // Shown only while there is a wait to tell of.
    waitPanel->setText(wait);
    waitPanel->setVisible(!wait.isEmpty());
}

void StatusBarPanels::retranslate()
{
    for (size_t i = 0; i < panels.size(); ++i)
        panels[i]->setText(StartTexts[i].translated());
    bar.setAccessibleName(Tr("Stavový řádek"));
    // The grip in the corner is for the mouse alone.
    for (QSizeGrip *grip : bar.findChildren<QSizeGrip *>())
        HideFromScreenReaders(grip);
    // Each panel's text is its name; what it reports is its description.
    auto withoutColon = [](QString text) {
        while (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    };
    const QString roles[] = {Tr("Stav připojení"), Tr("Rychlost:"), Tr("Přeneseno:"), Tr("Do konce:")};
    for (size_t i = 0; i < panels.size(); ++i)
        panels[i]->setAccessibleDescription(withoutColon(roles[i]));
    fit();
}

void StatusBarPanels::fit()
{
    // The designed widths, or as wide as the longest text each panel shows
    // in this language and font.
    const QStringList longest[4] = {
        {Tr("Odpojen"), Tr("Připojen"), Tr("Čekám na odpověď služby…")},
        {Format(Tr("Rychlost: %1.1f kB/s"), {99999.9})},
        {Format(Tr("Přeneseno: %5u%%"), {100u})},
        {Format(Tr("Do konce: %s"), {QStringLiteral("00:00:00.000")}), Tr("Do konce: ukončuji přenos")},
    };
    for (size_t i = 0; i < panels.size(); ++i) {
        QLabel *panel = panels[i];
        const QFontMetrics metrics = panel->fontMetrics();
        int needed = 0;
        for (const QString &text : longest[i])
            needed = std::max(needed, metrics.horizontalAdvance(text));
        const int margins = panel->contentsMargins().left() + panel->contentsMargins().right() + 2 * panel->margin();
        // Fixed both ways, so that a new text never invalidates the window's layout.
        panel->setFixedSize(std::max(DesignedWidths[i], needed + margins + 4), panel->sizeHint().height());
    }
}
