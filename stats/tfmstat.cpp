#include "tfmstat.h"

TfmStat::TfmStat(QWidget* parent) : QWidget(parent)
{
    setObjectName("fmStat");
    setWindowTitle(QStringLiteral("Просмотр статистики"));
    resize(640, 480);
    hide();
}
