#pragma once
// Channel mode, regulator type and supply type of the channel's coefficient set.
#include "page.h"

class QComboBox;
class QLabel;

namespace tarmis {

class ModePage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    ModePage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;

    QLabel* lbMode = nullptr;
    QComboBox* cbxMode = nullptr;
    QLabel* lbType = nullptr;
    QComboBox* cbxType = nullptr;
    QLabel* lbOut = nullptr;
    // Editable: a text that names no item leaves no selection.
    QComboBox* cbxOut = nullptr;
};

}  // namespace tarmis
