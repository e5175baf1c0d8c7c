// SPDX-License-Identifier: GPL-3.0-or-later

// The settings file reader and writer: any bytes load, and a save keeps
// what it read.
#include "fuzztarget.h"
#include "storage/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile ini = IniFile::fromBytes(bytes);
    ini.readInteger(u"proxy", u"port", 3128);
    ini.readBool(u"global", u"autostart", false);

    // Saving what was read is stable.
    const QByteArray once = ini.toBytes();
    FUZZ_ASSERT(IniFile::fromBytes(once).toBytes() == once);

    // A value written comes back as it was, whatever the file held before.
    QString value = QString::fromUtf8(bytes.left(48));
    value.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0));
    ini.writeString(u"login", u"name", value);
    ini.writeInteger(u"proxy", u"port", int32_t(size));
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    FUZZ_ASSERT(again.readString(u"login", u"name", QStringLiteral("-missing-")) == value);
    FUZZ_ASSERT(again.readInteger(u"proxy", u"port", -1) == int32_t(size));
    return 0;
}
