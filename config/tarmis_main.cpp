// tarmis: the configuration tool of the heating controller.
#include <QCoreApplication>

#include "guard.h"
#include "link.h"
#include "mainform.h"
#include "termination.h"
#include "tfmstat.h"

int main(int argc, char** argv)
{
    zl::GuardedApplication app(argc, argv);
    QCoreApplication::setApplicationName(TMainForm::kAppTitle);
    zl::QtDialogs dialogs;
    zl::Guard appGuard(dialogs, TMainForm::kAppTitle);
    app.setGuard(&appGuard);

    zl::Link link;
    appGuard.run([&] {
        TMainForm mainForm(link, dialogs, QCoreApplication::applicationDirPath() + "/tarmis.INI");
        TfmStat fmStat;
        mainForm.guard().run([&] { mainForm.FormShow(); });
        mainForm.show();
        zl::closeOnTerminationSignals(&mainForm);
        app.exec();
    });
    return 0;
}
