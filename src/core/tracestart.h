/*
 * When PARCELO_TRACE is set, prints a label to standard error with the milliseconds since the
 * process started and its current and peak resident memory, read afresh from /proc at each call.
 */
#pragma once
// TEMPORARY instrumentation, not to be committed.
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <unistd.h>
inline double traceSinceStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // The process name in parentheses may itself hold spaces, so splitting starts after the last
    // ')'. Index 0 is then field 3 of the line, and index 19 is field 22, the start time in clock
    // ticks since boot.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}
inline long traceKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(key)) return l.mid(int(strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}
inline void TRACE(const char *what)
{
    if (qEnvironmentVariableIsSet("PARCELO_TRACE"))
        std::fprintf(stderr, "%8.2f ms  rss %6ld hwm %6ld  %s\n", traceSinceStart(), traceKiB("VmRSS:"), traceKiB("VmHWM:"), what);
}
