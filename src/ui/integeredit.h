// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLineEdit>

#include <cstdint>
#include <optional>

// User-interface thread only.

// A right-aligned field for a signed integer: digits and one leading sign
// only. Optionally a value above a maximum is set to the maximum as it is
// typed, and a negative value is drawn in red.
class IntegerEdit : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IntegerEdit)

public:
    explicit IntegerEdit(QWidget *parent = nullptr);

    void setMaximum(int32_t maximum);
    void setNegativeInRed(bool on);

    // The text as an integer; nothing when it is none (empty, a sign alone,
    // out of range).
    std::optional<int32_t> value() const;

private:
    void followText();

    std::optional<int32_t> maximum;
    bool negativeInRed = false;
    bool drawnRed = false;
};
