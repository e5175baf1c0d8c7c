// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Checks on what a write of a file returned (core/writeerror.h).

#include "core/writeerror.h"

#include <QTest>

// The write succeeded; otherwise the test fails with the error's text.
#define QVERIFY_WRITTEN(expression)                                                                                   \
    do {                                                                                                              \
        const WriteError writeError_ = (expression);                                                                  \
        QVERIFY2(!writeError_, qPrintable(writeError_.value_or(QString())));                                          \
    } while (false)
