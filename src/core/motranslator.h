// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/mocatalogue.h"

#include <QTranslator>

// Serves the program's texts from a gettext catalogue: every text of the
// program lives in one domain, the translation context "default" that Tr
// asks in. A text of another context (one of Qt's own) is answered only by
// an entry with that context as its msgctxt.
//
// Installed on the main thread; Qt asks it from any thread that translates.
class MoTranslator : public QTranslator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoTranslator)

public:
    explicit MoTranslator(MoCatalogue catalogue, QObject *parent = nullptr);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    MoCatalogue catalogue;
};
