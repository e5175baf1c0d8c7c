// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/integeredit.h"

#include "core/strtoint.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

// Restricts typing to an optional sign and digits, and passes each change of the text to
// followText(). That one step parses the text, lowers it to the maximum and picks the colour; the
// setters call it too, so a new rule applies to text already there. The text is the only store of
// the number.
IntegerEdit::IntegerEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*")), this));
    connect(this, &QLineEdit::textChanged, this, &IntegerEdit::followText);
}

void IntegerEdit::setMaximum(int32_t value)
{
    maximum = value;
    followText();
}

void IntegerEdit::setNegativeInRed(bool on)
{
    negativeInRed = on;
    followText();
}

std::optional<int32_t> IntegerEdit::value() const
{
    return StrToInt32(text());
}

void IntegerEdit::followText()
{
    const std::optional<int32_t> number = value();
    if (maximum && number && *number > *maximum) {
        // Calls this again with the maximum.
        setText(QString::number(*maximum));
        // With a maximum of 100, 150 becomes 100 and the nested call has already settled the
        // colour.
        return;
    }
    const bool red = negativeInRed && number && *number < 0;
    // The palette is replaced only when the colour has to change, not at every key.
    if (red == drawnRed)
        return;
    drawnRed = red;
    if (red) {
        QPalette colours;
        colours.setColor(QPalette::Text, Qt::red);
        setPalette(colours);
    } else {
        // Back to the inherited colours.
        setPalette(QPalette());
    }
}
