// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <mutex>

// A text shared between threads: always read and replaced as one whole value,
// so a reader never sees a half-written text.
class SharedText
{
public:
    SharedText() = default;
    explicit SharedText(QString initial) : value(std::move(initial)) {}
    SharedText(const SharedText &) = delete;
    SharedText &operator=(const SharedText &) = delete;

    QString get() const
    {
        std::lock_guard<std::mutex> hold(mutex);
        return value;
    }

    void set(QString text)
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            value.swap(text);
        }
        // The old value is released here, outside the lock.
    }

    bool isEmpty() const
    {
        std::lock_guard<std::mutex> hold(mutex);
        return value.isEmpty();
    }

private:
    mutable std::mutex mutex;
    QString value;
};
