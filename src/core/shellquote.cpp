// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shellquote.h"

namespace {

bool needsNoQuotes(QChar c)
{
    if (c.unicode() < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
               || QStringView(u"@%+=:,./-_").contains(c);
    // Letters, digits and marks of other scripts mean nothing to a shell;
    // spaces, controls and symbols are quoted to be safe.
    return c.isLetterOrNumber() || c.isMark();
}

} // namespace

QString ShellQuote(const QString &argument)
{
    if (!argument.isEmpty() && std::all_of(argument.cbegin(), argument.cend(), needsNoQuotes))
        return argument;
    QString quoted = argument;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ShellQuotedCommandLine(const QStringList &arguments)
{
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString &argument : arguments)
        quoted.append(ShellQuote(argument));
    return quoted.join(QLatin1Char(' '));
}
