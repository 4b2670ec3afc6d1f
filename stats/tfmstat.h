#pragma once
// The statistics window: created hidden at start-up, shown from the
// statistics menu. Its contents arrive with the statistics log.
#include <QWidget>

namespace tarmis {

class TfmStat : public QWidget {
    Q_OBJECT
public:
    explicit TfmStat(QWidget* parent = nullptr);
};

}  // namespace tarmis
