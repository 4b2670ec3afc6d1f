#include "windowstyle.h"

#include <QFont>

namespace zl {

void setFixedWindowStyle(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
    // The condensed face comes closest to the narrow sans of the layouts;
    // the plain one still fits.
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(8);
    window->setFont(f);
}

}  // namespace zl
