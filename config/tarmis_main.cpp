// tarmis: the configuration tool of the heating controller.
#include <QCoreApplication>

#include "guard.h"
#include "link.h"
#include "mainform.h"
#include "qttranslation.h"
#include "termination.h"
#include "timing.h"
#include "tfmstat.h"

int main(int argc, char** argv)
{
    zl::ignoreWriteSignals();
    zl::catchTerminationSignals();
    zl::GuardedApplication app(argc, argv);
    zl::installRussianQtTexts(app);
    QCoreApplication::setApplicationName(tarmis::TMainForm::kAppTitle);
    zl::QtDialogs dialogs;
    zl::Guard appGuard(dialogs, tarmis::TMainForm::kAppTitle);
    app.setGuard(&appGuard);

    zl::Link link;
    link.timing = zl::programTiming();
    appGuard.run([&] {
        tarmis::TMainForm mainForm(link, dialogs, QCoreApplication::applicationDirPath() + "/tarmis.INI");
        tarmis::TfmStat fmStat(dialogs, appGuard);
        mainForm.setStatWindow(&fmStat);
        zl::closeOnTerminationSignals(&mainForm);
        mainForm.guard().run([&] { mainForm.FormShow(); });
        // A termination signal during the start-up box has closed it already.
        if (mainForm.isClosed())
            return;
        mainForm.show();
        app.exec();
    });
    return 0;
}
