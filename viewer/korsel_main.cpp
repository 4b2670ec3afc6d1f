// korsel: the archive viewer of the heating controller.
#include <QCoreApplication>

#include "guard.h"
#include "mainform.h"
#include "qttranslation.h"
#include "termination.h"
#include "timing.h"
#include "viewerlink.h"

int main(int argc, char** argv)
{
    zl::ignoreWriteSignals();
    zl::catchTerminationSignals();
    zl::GuardedApplication app(argc, argv);
    zl::installRussianQtTexts(app);
    QCoreApplication::setApplicationName(korsel::TMainForm::kAppTitle);
    zl::QtDialogs dialogs;
    zl::Guard appGuard(dialogs, korsel::TMainForm::kAppTitle);
    app.setGuard(&appGuard);

    korsel::ViewerLink link;
    link.timing = zl::programTiming();
    appGuard.run([&] {
        korsel::TMainForm mainForm(link, dialogs, QCoreApplication::applicationDirPath() + "/korsel.INI");
        // Wired before the start-up boxes, which come before the window.
        zl::closeOnTerminationSignals(&mainForm);
        mainForm.guard().run([&] { mainForm.FormCreate(); });
        // A termination signal during a start-up box has closed it already.
        if (mainForm.isClosed())
            return;
        mainForm.show();
        app.exec();
    });
    return 0;
}
