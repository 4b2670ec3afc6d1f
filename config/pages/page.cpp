#include "page.h"

#include <QSignalBlocker>
#include <QTabWidget>

#include "dialogs.h"
#include "guard.h"
#include "link.h"
#include "stringgrid.h"

namespace tarmis {

Page::Page(PageContext& ctx, const char* objectName, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(objectName);
}

void setCurrentQuietly(QTabWidget* tabs, QWidget* page)
{
    const QSignalBlocker block(tabs);
    tabs->setCurrentWidget(page);
}

void Page::bringForward()
{
    // Walk up: each tab widget on the way shows the page that holds us.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (!tabs)
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* p = tabs->widget(i);
            if (p == this || p->isAncestorOf(this))
                setCurrentQuietly(tabs, p);
        }
    }
}

void Page::errorBox(const QString& text)
{
    ctx_.dialogs.message(window(), text, QStringLiteral("Ошибка"), zl::MsgIcon::Error, zl::Ok);
}

void Page::linkError(const char* request)
{
    bringForward();
    errorBox(QStringLiteral("Ошибка связи! (%1)").arg(QString::fromUtf8(request)));
}

void Page::readError(const char* request)
{
    errorBox(QStringLiteral("Ошибка связи! (%1)").arg(QString::fromUtf8(request)));
}

void Page::selectCell(zl::StringGrid* grid, int col, int row) { grid->setCurrentCell(row, col); }

bool Page::badEntry(QWidget* field, const QString& text)
{
    bringForward();
    if (field)
        field->setFocus();
    errorBox(text);
    return false;
}

bool Page::confirm(const QString& text)
{
    return ctx_.dialogs.message(window(), text, QStringLiteral("Внимание!"), zl::MsgIcon::Question,
                                zl::Yes | zl::No) == zl::Yes;
}

bool Page::connected() const { return ctx_.link.ActivePort != 0; }

void Page::guarded(const std::function<void()>& f) { ctx_.guard.run(f); }

}  // namespace tarmis
