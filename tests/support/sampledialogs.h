// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Each dialog of the program filled with sample data, by a name of the
// tests' own: "settings", "information", "about", "missing files",
// "update" and "shutdown".

#include "core/definitions.h"
#include "ui/aboutbox.h"
#include "ui/forminfo.h"
#include "ui/formsettings.h"
#include "ui/formupdate.h"
#include "ui/missingfilesdialog.h"
#include "ui/shutdowndlg.h"

#include <QStringList>

#include <memory>

// A name picks a dialog type, which is built, given fixed data where this code has any for it, and
// handed to the caller as owner. The list and the comparisons in MakeSampleDialog are kept in step
// by hand: a name added only here would yield the shutdown dialog.
inline const char *const SampleDialogNames[] = {"settings", "information", "about", "update", "shutdown",
                                                "missing files"};

// Comparisons are exact and case-sensitive, and the result is never null, because whatever matches
// no branch reaches the last dialog.
inline std::unique_ptr<QDialog> MakeSampleDialog(const QString &name)
{
    if (name == QLatin1String("settings")) {
        auto dialog = std::make_unique<TFormSettings>();
        SettingsFields fields;
        fields.LoginName = QStringLiteral("jana.novakova");
        fields.ProxyUse = true;
        fields.ProxyHost = QStringLiteral("proxy.firma.example");
        fields.ProxyPort = QStringLiteral("3128");
        fields.MaxBaud = QStringLiteral("-512");
        dialog->fill(fields);
        return dialog;
    }
    if (name == QLatin1String("information")) {
        auto dialog = std::make_unique<TFormInfo>();
        dialog->FillInfo(QStringLiteral("http://parcelo.example/f/p0w3z/IMG_0042.jpg\r\n"));
        return dialog;
    }
    if (name == QLatin1String("about"))
        return std::make_unique<TAboutBox>();
    if (name == QLatin1String("missing files")) {
        auto dialog = std::make_unique<MissingFilesDialog>();
        QStringList files;
        // The number is padded with zeros to four digits, so the names run from IMG_0000.jpg to
        // IMG_0299.jpg; i = 7 gives IMG_0007.jpg.
        for (int i = 0; i < 300; ++i)
            files << QStringLiteral("/home/jana/Obrázky/dovolená 2026/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        dialog->setFiles(files);
        return dialog;
    }
    if (name == QLatin1String("update")) {
        auto dialog = std::make_unique<TFormUpdate>();
        // The list's first entry repeats the second argument, so the two must be changed together.
        dialog->Fill(QStringLiteral("0.1.0.1"), QStringLiteral("0.2.10.1200"),
                     {QStringLiteral("0.2.10.1200"), QStringLiteral("Rychlejší odesílání."), QStringLiteral("Opravy.")},
                     QStringLiteral("http://127.0.0.1:9/Parcelo_Uploader-linux.tar.gz"));
        return dialog;
    }
    // No comparison guards this part: "shutdown" gets here by matching nothing above, so a new
    // branch must go before it.
    auto dialog = std::make_unique<TShutdownDlg>();
    dialog->SetCountdown(ShutdownCountdown);
    return dialog;
}
