#include "archivepage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

#include "dialogs.h"
#include "guard.h"
#include "link.h"

namespace tarmis {

namespace {

// The wait cursor for a scope, back to normal however the scope ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

ArchivePage::ArchivePage(PageContext& ctx, QWidget* parent)
    : RecordPage(ctx, "tsArc", parent),
      viewerProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/korsel")),
      startProgram([](const QString& program, const QStringList& args) {
          return QProcess::startDetached(program, args);
      })
{
    sped_acr_period = fields::spinEdit(this, "sped_acr_period", 0, 9999, 10);
    sped_acr_period->setGeometry(150, 16, 81, 22);
    fields::labelLeftOf(sped_acr_period, "lbArcPeriod", QStringLiteral("Период записи, сек"), 16);
    cb_arc_rewrite = new QCheckBox(QStringLiteral("Перезапись"), this);
    cb_arc_rewrite->setObjectName("cb_arc_rewrite");
    cb_arc_rewrite->setGeometry(16, 48, 150, 17);

    bt_arc_erase = new QPushButton(QStringLiteral("Очистить архив"), this);
    bt_arc_erase->setObjectName("bt_arc_erase");
    bt_arc_erase->setGeometry(16, 88, 150, 25);
    bt_arc_view = new QPushButton(QStringLiteral("Просмотреть архив"), this);
    bt_arc_view->setObjectName("bt_arc_view");
    bt_arc_view->setGeometry(16, 120, 150, 25);
    on(bt_arc_erase, &QPushButton::clicked, &ArchivePage::bt_arc_eraseClick);
    on(bt_arc_view, &QPushButton::clicked, &ArchivePage::bt_arc_viewClick);
}

void ArchivePage::fill(const zl::TChannelKf& r)
{
    sped_acr_period->setValue(r.ArcPeriod * 10);  // the box keeps it within 0..9999
    cb_arc_rewrite->setChecked(r.ArcRewrite != 0);
}

bool ArchivePage::collect(zl::TChannelKf& r)
{
    r.ArcPeriod = int16_t(fields::spinValue(sped_acr_period) / 10);
    r.ArcRewrite = cb_arc_rewrite->isChecked() ? 1 : 0;
    return true;
}

void ArchivePage::bt_arc_eraseClick()
{
    if (!connected())
        return;
    if (!confirm(QStringLiteral("Вы уверены, что хотите стереть архив?")))
        return;
    const uint8_t ch = channel();
    // The erase blocks the window for ten seconds and more; nothing is pumped
    // meanwhile, so neither the live table nor the statistics ask anything.
    const WaitCursor wait;
    if (ctx_.link.ZL_Arc_Erase(ch))
        ctx_.dialogs.message(window(), QStringLiteral("Операция завершена успешно!"), ctx_.guard.title(),
                             zl::MsgIcon::None, zl::Ok);
    else
        errorBox(QStringLiteral("Ошибка!"));
}

void ArchivePage::bt_arc_viewClick()
{
    if (!confirm(QStringLiteral("Выполнение текущей программы будет прекращено. Вы уверены, что "
                                "хотите запустить программу просмотра архива?")))
        return;
    const auto start = [this] { return startProgram && startProgram(viewerProgram, {}); };
    // The window gives the port up before the viewer starts, and closes only
    // once it has; a page on its own just starts it.
    const bool started = ctx_.handOver ? ctx_.handOver(start) : start();
    if (!started)
        errorBox(QStringLiteral("Не удалось запустить программу просмотра архива:\n%1").arg(viewerProgram));
}

}  // namespace tarmis
