// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/textcontrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Chooses readable text colours by reducing each colour to its luminance and comparing the two as
// a ratio.
double relativeLuminance(const QColor &color)
{
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Putting the lighter colour on top makes the argument order irrelevant; black and white give
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextColor(const QColor &background, const QColor &preferred)
{
    if (ContrastRatio(preferred, background) >= ReadableContrast)
        return preferred;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // The worst background, of luminance about 0.179, still gives both about 4.58, above 4.5.
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}
