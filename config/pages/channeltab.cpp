#include "channeltab.h"

#include <QComboBox>
#include <QStringList>
#include <QPushButton>

#include <algorithm>

#include "archivepage.h"
#include "link.h"
#include "livetable.h"
#include "manualpage.h"
#include "modepage.h"
#include "pagecontrol.h"
#include "parampage.h"
#include "pidpage.h"
#include "relepage.h"
#include "retgraphpage.h"
#include "threepospage.h"
#include "weekgraphpage.h"

namespace tarmis {

ChannelTab::ChannelTab(PageContext& ctx, QWidget* parent) : Page(ctx, "tsChannel", parent)
{
    cbxChannel = new QComboBox(this);
    cbxChannel->setObjectName("cbxChannel");
    cbxChannel->addItems({QStringLiteral("Канал 1"), QStringLiteral("Канал 2")});
    cbxChannel->setCurrentIndex(0);
    cbxChannel->setGeometry(24, 16, 121, 21);
    // Every request of the channel pages goes to the selected channel.
    ctx_.channel = [this] { return uint8_t(cbxChannel->currentIndex() == 1 ? 1 : 0); };

    btWriteAll = new QPushButton(QStringLiteral("Записать"), this);
    btWriteAll->setObjectName("btWriteAll");
    btWriteAll->setGeometry(480, 16, 75, 25);

    PageControl1 = new zl::PageControl(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(16, 56, 537, 233);
    auto add = [this](auto* page, const char* caption) {
        PageControl1->addTab(page, QString::fromUtf8(caption));
        return page;
    };
    tsManual = add(new ManualPage(ctx_), "Ручное управление");
    tsMode = add(new ModePage(ctx_), "Режим работы");
    tsWeekGraph = add(new WeekGraphPage(ctx_), "Недельный график");
    ts3x = add(new ThreePosPage(ctx_), "Настройка 3х-позиц. закона");
    tsPID = add(new PidPage(ctx_), "Настройка ПИД");
    tsRele = add(new RelePage(ctx_), "Управление реле");
    tsRetGraph = add(new RetGraphPage(ctx_), "График обратной воды");
    tsArc = add(new ArchivePage(ctx_), "Архивирование");
    tsParam = add(new ParamPage(ctx_), "Другие параметры");
    PageControl1->setCurrentIndex(0);

    // Connected once the pages exist: addTab itself reports a change.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (auto* page = qobject_cast<Page*>(PageControl1->widget(i)))
            guarded([page] { page->showPage(); });
    });
    on(btWriteAll, &QPushButton::clicked, &ChannelTab::btWriteAllClick);
    on(cbxChannel, qOverload<int>(&QComboBox::activated), &ChannelTab::cbxChannelChange);
}

void ChannelTab::readPages()
{
    tsWeekGraph->tsWeekGraphShow();
    tsRetGraph->tsRetGraphShow();
    tsRele->tsReleShow();
}

void ChannelTab::tsChannelShow()
{
    // Taken first: a box of the page reads lets the user pick another channel.
    const uint8_t ch = channel();
    if (!connected())
        return;
    readPages();
    zl::TChannelKf kf;
    const bool ok = ctx_.link.ZL_Channel_Rd_Kf(kf, ch);
    kfRead_.read(ch, ok);
    if (!ok)
        return readError("ZL_Channel_Rd_Kf");
    for (RecordPage<zl::TChannelKf>* page : kfPages())
        page->fill(kf);
}

void ChannelTab::cbxChannelChange()
{
    readPages();
    tsChannelShow();
}

void ChannelTab::btWriteAllClick()
{
    const uint8_t ch = channel();
    // No live-table request falls between the writes, the read-back and the boxes.
    auto pause = ctx_.live.pause();
    if (!connected())
        return;

    // A page that kept another channel's values, or values older than a
    // failed read, would overwrite what the controller holds with them.
    const QStringList unread = unreadPages(ch);
    if (!unread.isEmpty()) {
        const QString pages = QStringLiteral("«%1»").arg(unread.join(QStringLiteral("», «")));
        return errorBox(unread.size() == 1
                            ? QStringLiteral("Страница %1 не прочитана из регулятора для канала %2.\n"
                                             "Ничего не записано: прочитайте её ещё раз (выберите канал "
                                             "снова) и повторите запись.")
                                  .arg(pages)
                                  .arg(ch + 1)
                            : QStringLiteral("Страницы %1 не прочитаны из регулятора для канала %2.\n"
                                             "Ничего не записано: прочитайте их ещё раз (выберите канал "
                                             "снова) и повторите запись.")
                                  .arg(pages)
                                  .arg(ch + 1));
    }

    // Every field converts before anything is sent; a page that refuses one
    // has been brought forward with the user's entries as they stand.
    zl::TChannelKf kf;
    zl::TReleKf rele;
    zl::TRetGraf graf;
    for (RecordPage<zl::TChannelKf>* page : kfPages())
        if (!page->collect(kf))
            return;
    if (!tsRele->collect(rele) || !tsRetGraph->collect(graf))
        return;

    const char* failed = !ctx_.link.ZL_Channel_Wr_Kf(kf, ch)  ? "ZL_Channel_Wr_Kf"
                         : !ctx_.link.ZL_Rele_Wr_Kf(rele, ch) ? "ZL_Rele_Wr_Kf"
                         : !ctx_.link.ZL_Wr_Graf(graf, ch)    ? "ZL_Wr_Graf"
                                                              : nullptr;
    if (failed) {
        // The graph page was the last one collected; it comes forward as it stands.
        tsRetGraph->bringForward();
        return errorBox(QStringLiteral("Ошибка связи! (%1)").arg(QString::fromUtf8(failed)));
    }
    tsChannelShow();
    tsRele->tsReleShow();
    tsRetGraph->tsRetGraphShow();
}

QStringList ChannelTab::unreadPages(uint8_t ch) const
{
    QStringList out;
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* page = PageControl1->widget(i);
        const auto kf = kfPages();
        const bool unread = std::find(kf.begin(), kf.end(), page) != kf.end() ? !kfRead_.holds(ch)
                            : page == tsRele                                  ? !tsRele->holdsChannel(ch)
                            : page == tsRetGraph                              ? !tsRetGraph->holdsChannel(ch)
                                                                              : false;
        if (unread)
            out << PageControl1->tabText(i);
    }
    return out;
}

std::array<RecordPage<zl::TChannelKf>*, 5> ChannelTab::kfPages() const
{
    // The order the coefficient set is converted in.
    return {tsMode, tsPID, tsArc, ts3x, tsParam};
}

}  // namespace tarmis
