#include "upload/serviceanswers.h"
#include "core/texttrim.h"
#include "core/utf8.h"

std::optional<QString> ReadLoginAnswer(const QByteArray &body)
{
    if (body == "ERROR")
        return std::nullopt;
    return Utf8ToText(body);
}

ResultAnswer ReadResultAnswer(const QByteArray &page)
{
    // A byte-order mark that some servers put before the text is no part of it.
    QByteArrayView text(page);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    ResultAnswer answer;
    answer.text = TrimmedOfControls(Utf8ToText(text)).toString();
    answer.ok = answer.text.startsWith(QLatin1String("OK"));
    if (answer.ok)
        answer.address = answer.text.mid(4);
    return answer;
}
