#include "core/handoverinbox.h"

#include "intake/absolutepath.h"

QStringList HandOverInbox::AbsoluteArguments(const HandOverRequest &handOver)
{
    QStringList absolute;
    absolute.reserve(handOver.Arguments.size());
    for (const QString &argument : handOver.Arguments)
        if (!argument.isEmpty()) // names nothing
            absolute.append(MakeAbsolutePath(argument, handOver.WorkingFolder));
    return absolute;
}

QStringList HandOverInbox::keptFiles() const
{
    QStringList files;
    for (const Kept &entry : kept)
        files += AbsoluteArguments(entry.handOver);
    return files;
}

QList<QStringList> HandOverInbox::takeUnlogged()
{
    QList<QStringList> unlogged;
    for (Kept &entry : kept) {
        if (!std::exchange(entry.logged, true))
            unlogged << AbsoluteArguments(entry.handOver);
    }
    return unlogged;
}
