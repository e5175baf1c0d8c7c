#pragma once

#include <QString>

#include <cstdint>

// A file's size in bytes and the text the queue shows for it.
struct TFileInfo
{
    uint64_t Size = 0; // 0 when the file cannot be found
    QString SizeText;
};

// Looks the path up without opening the file.
void GetFileInfo(const QString &path, TFileInfo &info);

// "123 B", "1,5 KiB", "1024 MiB", "1,95 GiB": the size in the largest unit of
// 1024 that it reaches, rounded to two decimals (halves away from zero), with
// the default locale's decimal separator and trailing zeros dropped.
QString FormatFileSize(uint64_t size);
