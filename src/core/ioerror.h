#pragma once

#include <QString>

#include <stdexcept>

// An input/output failure whose text is shown to the user as it stands.
class IoError : public std::runtime_error
{
public:
    explicit IoError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};
