#include "core/handoverinbox.h"

#include "core/definitions.h"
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

QString HandOverInbox::LogText(const HandOverRequest &handOver)
{
    QString text;
    for (const QString &argument : AbsoluteArguments(handOver))
        text += argument + LineBreak;
    return text;
}

QStringList HandOverInbox::takeUnloggedTexts()
{
    QStringList texts;
    for (Kept &entry : kept) {
        if (!std::exchange(entry.logged, true))
            texts << LogText(entry.handOver);
    }
    return texts;
}
