#pragma once
// The relay set of the selected channel: read when the page is shown, sent
// by the channel tab's write-all.
#include <array>

#include "page.h"

class QComboBox;
class QSpinBox;

namespace tarmis {

class RelePage : public RecordPage<zl::TReleKf> {
    Q_OBJECT
public:
    RelePage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TReleKf& r) override;
    bool collect(zl::TReleKf& r) override;

    void tsReleShow();
    void showPage() override { tsReleShow(); }
    // Whether the fields hold the set the last read brought for channel `ch`.
    bool holdsChannel(uint8_t ch) const { return read_.holds(ch); }

    QComboBox* cbxReleMode = nullptr;
    MaskEdit* medRele_t_outside = nullptr;  // thresholds in tenths of a degree
    MaskEdit* medRele_t_direct = nullptr;
    MaskEdit* medRele_t_return = nullptr;
    MaskEdit* medRele_t_Dreturn = nullptr;
    QSpinBox* spenRele_time_min = nullptr;  // minutes, 0..9999

private:
    std::array<MaskEdit*, 4> thresholds_{};  // the four above, in record order
    ReadMark read_;
};

}  // namespace tarmis
