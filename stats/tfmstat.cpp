#include "tfmstat.h"

namespace tarmis {

TfmStat::TfmStat(QWidget* parent) : QWidget(parent)
{
    setObjectName("fmStat");
    setWindowTitle(QStringLiteral("Просмотр статистики"));
    resize(640, 480);
    hide();
}

}  // namespace tarmis
