#pragma once
// The nine temperature sensors: measured values, error counts and the gain
// and offset corrections, which are written as a whole and read back.
#include <optional>

#include "page.h"

class QPushButton;

namespace zl {
class StringGrid;
}

namespace tarmis {

class SensorsPage : public Page {
    Q_OBJECT
public:
    SensorsPage(PageContext& ctx, QWidget* parent = nullptr);

    zl::StringGrid* sgTS = nullptr;
    QPushButton* btTSwr = nullptr;

    void tsTSShow();
    void showPage() override { tsTSShow(); }
    void btTSwrClick();

    // Sensor rows the grid shows: 5 for one channel, 9 for two, 0 without
    // a controller.
    int shownRows() const;

private:
    void layoutGrid();
    // False after the failing cell was reported.
    bool collect(zl::TSensors& sensors);

    // The last good read: a one-channel controller's hidden sensors are
    // written back with these values.
    std::optional<zl::TSensors> read_;
};

}  // namespace tarmis
