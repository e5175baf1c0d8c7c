// SPDX-License-Identifier: GPL-3.0-or-later

#include "intake/fileinfo.h"

#include "core/filepath.h"
#include "core/format.h"
#include "core/posixfile.h"


#include <sys/stat.h>

void GetFileInfo(const QString &path, TFileInfo &info)
{
    struct stat st;
    const QByteArray name = PathBytes(path);
    // A failed look-up may leave st unfilled, so its size is read only on success; otherwise
    // SizeText is the text for 0.
    info.Size = StatPath(name, st) ? uint64_t(st.st_size) : 0;
    info.SizeText = FormatFileSize(info.Size);
}
