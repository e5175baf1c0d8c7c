// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/startrefusal.h"

#include "core/definitions.h"
#include "core/format.h"
#include "core/languageswitch.h"
#include "core/translate.h"
#include "ui/messageboxes.h"
#include "ui/scriptedanswers.h"

// Builds one error message from the reason, the folder and the details, and shows it. The order
// matters: the scripted answers must be installed before the box they may answer, and the language
// switched before the first Tr.
void ShowStartRefused(StartRefusal why, const QString &programFolder, const QStringList &details)
{
    ScriptedAnswers::InstallFromEnvironment();
    SwitchLanguage(QString());
    QString text;
    switch (why) {
    case StartRefusal::Unreachable:
        text = Tr("Parcelo Uploader pro složku %s už běží, ale neodpovídá.%sSoubory mu nebyly předány.");
        break;
    case StartRefusal::Unlockable:
        text = Tr("Složku programu %s nelze zamknout.%sParcelo Uploader se ukončí, aby nepřepsal data jiného spuštění.");
        break;
    case StartRefusal::NotRegularFiles:
        text = Tr("Parcelo Uploader nemůže použít své soubory ve složce %s a ukončí se.%s");
        break;
    }
    // The folder and the line break fill the two %s in that order; empty details add nothing.
    QString message = Format(text, {programFolder, LineBreak});
    message += details.join(LineBreak);
    MessageBoxes boxes;
    boxes.ShowError(message);
}
