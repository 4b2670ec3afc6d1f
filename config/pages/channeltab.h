#pragma once
// The tab "Настройка канала": the channel selector, "Записать" and the nine
// inner pages. It runs the refresh of the channel's pages and the write-all.
#include <QStringList>

#include <array>

#include "page.h"

class QComboBox;
class QPushButton;
class QTabWidget;

namespace tarmis {

class ArchivePage;
class ManualPage;
class ModePage;
class ParamPage;
class PidPage;
class RelePage;
class RetGraphPage;
class ThreePosPage;
class WeekGraphPage;

class ChannelTab : public Page {
    Q_OBJECT
public:
    // Sets the context's channel to this tab's selector.
    ChannelTab(PageContext& ctx, QWidget* parent = nullptr);

    QComboBox* cbxChannel = nullptr;
    QPushButton* btWriteAll = nullptr;
    QTabWidget* PageControl1 = nullptr;
    ManualPage* tsManual = nullptr;
    ModePage* tsMode = nullptr;
    WeekGraphPage* tsWeekGraph = nullptr;
    ThreePosPage* ts3x = nullptr;
    PidPage* tsPID = nullptr;
    RelePage* tsRele = nullptr;
    RetGraphPage* tsRetGraph = nullptr;
    ArchivePage* tsArc = nullptr;
    ParamPage* tsParam = nullptr;

    // Reads every page of the selected channel: the week schedule, the
    // return-water graph and the relay set, then the coefficient set.
    void tsChannelShow();
    void showPage() override { tsChannelShow(); }
    // The three page reads again, then the refresh, which runs them once more.
    void cbxChannelChange();
    // Sends the coefficient set, the relay set and the graph of the channel,
    // then reads the pages back.
    void btWriteAllClick();

private:
    void readPages();  // week schedule, return-water graph, relay set
    std::array<RecordPage<zl::TChannelKf>*, 5> kfPages() const;
    // Tab captions of the pages whose last read for channel `ch` failed or
    // never came, in tab order.
    QStringList unreadPages(uint8_t ch) const;

    ReadMark kfRead_;  // the channel the coefficient set's fields came from
};

}  // namespace tarmis
