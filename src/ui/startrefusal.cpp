#include "ui/startrefusal.h"

#include "core/definitions.h"
#include "core/format.h"
#include "core/languageswitch.h"
#include "core/translate.h"
#include "ui/messageboxes.h"
#include "ui/scriptedanswers.h"

void ShowStartRefused(StartRefusal why, const QString &programFolder)
{
    ScriptedAnswers::InstallFromEnvironment();
    SwitchLanguage(QString());
    const QString text = why == StartRefusal::Unreachable
        ? Tr("Parcelo Uploader pro složku %s už běží, ale neodpovídá.%sSoubory mu nebyly předány.")
        : Tr("Složku programu %s nelze zamknout.%sParcelo Uploader se ukončí, aby nepřepsal data jiného spuštění.");
    MessageBoxes boxes;
    boxes.ShowError(Format(text, {programFolder, LineBreak}));
}
