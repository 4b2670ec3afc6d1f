#pragma once
// Archive recording period and overwrite of the coefficient set; the erase
// of the channel's archive and the hand-over to the archive viewer.
#include <QString>
#include <QStringList>

#include <functional>

#include "page.h"

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace tarmis {

class ArchivePage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    ArchivePage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;

    void bt_arc_eraseClick();
    void bt_arc_viewClick();

    // Seconds on the page, units of ten seconds in the record.
    QSpinBox* sped_acr_period = nullptr;
    QCheckBox* cb_arc_rewrite = nullptr;
    QPushButton* bt_arc_erase = nullptr;
    QPushButton* bt_arc_view = nullptr;

    // The viewer: its absolute path beside this program, and how it is
    // started (no arguments, no shell; false when it could not be).
    QString viewerProgram;
    std::function<bool(const QString& program, const QStringList& args)> startProgram;
};

}  // namespace tarmis
