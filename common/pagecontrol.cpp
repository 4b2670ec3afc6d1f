/*
 * A tab bar that wraps its tabs onto several rows instead of scrolling, and a tab widget that uses
 * it. Hit-testing, size hints and painting each recompute the full layout from the parent's
 * current width through layoutFor. Nothing is cached, so a new width or a new current tab shows at
 * the next paint. The row holding the current tab is always placed last, next to the page, and the
 * hovered tab is tracked in hover_.
 */
#include "pagecontrol.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>

namespace zl {

namespace {
constexpr int kTextPadding = 6;  // each side of a caption
}

MultiRowTabBar::MultiRowTabBar(QWidget* parent) : QTabBar(parent)
{
    // Scrolling, eliding and expanding are switched off because layoutFor gives each tab its whole
    // caption width itself. Mouse tracking lets mouseMoveEvent update hover_.
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    setExpanding(false);
    setDrawBase(false);
    setMouseTracking(true);
    // A new current tab can move whole rows, so the entire bar is repainted, not just two tabs.
    connect(this, &QTabBar::currentChanged, this, [this] { update(); });
}

int MultiRowTabBar::availableWidth() const
{
    // The bar is as wide as the tab widget it sits in.
    const QWidget* p = parentWidget();
    // At least 1, so a parent that has not been sized yet still yields a usable width.
    return std::max(1, p ? p->width() : width());
}

QSize MultiRowTabBar::tabSizeHint(int index) const
{
    const QFontMetrics fm = fontMetrics();
    // For example, a 40-pixel caption gives a 52-pixel tab. The height does not depend on the
    // index, so every tab and row has the same height.
    return QSize(fm.horizontalAdvance(tabText(index)) + 2 * kTextPadding, fm.height() + 8);
}

MultiRowTabBar::Layout MultiRowTabBar::layoutFor(int width) const
{
    Layout out;
    const int n = count();
    out.rects.resize(size_t(n));
    if (n == 0)
        return out;

    // Fill rows from the left, as many tabs to a row as fit.
    std::vector<std::vector<int>> rows(1);
    int used = 0;
    for (int i = 0; i < n; ++i) {
        // A tab wider than the bar is clamped to the bar's width. A new row starts only when the
        // current row already holds a tab, so every row holds at least one. With width 100 and
        // tabs of 60, 30 and 50, the rows are {60, 30} and {50}.
        const int w = std::min(tabSizeHint(i).width(), width);
        if (!rows.back().empty() && used + w > width) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += w;
    }
    out.rows = int(rows.size());

    // The row holding the current tab goes next to the page.
    const int cur = currentIndex();
    auto curRow = std::find_if(rows.begin(), rows.end(), [cur](const std::vector<int>& r) {
        return std::find(r.begin(), r.end(), cur) != r.end();
    });
    if (curRow != rows.end())
        std::rotate(curRow, curRow + 1, rows.end());

    const int h = tabSizeHint(0).height();
    for (int r = 0; r < out.rows; ++r) {
        const std::vector<int>& row = rows[size_t(r)];
        int natural = 0;
        for (int i : row)
            natural += std::min(tabSizeHint(i).width(), width);
        // With several rows each row is stretched to the full width.
        const int extra = out.rows > 1 ? width - natural : 0;
        int x = 0;
        for (size_t k = 0; k < row.size(); ++k) {
            int w = std::min(tabSizeHint(row[k]).width(), width);
            // The spare width is split evenly and the remainder goes one pixel each to the first
            // tabs. With width 100 and three tabs totalling 90, the extra is 10 and the tabs gain
            // 4, 3 and 3.
            w += extra / int(row.size()) + (int(k) < extra % int(row.size()) ? 1 : 0);
            out.rects[size_t(row[k])] = QRect(x, r * h, w, h);
            x += w;
        }
    }
    return out;
}

QRect MultiRowTabBar::rowTabRect(int index) const
{
    const Layout l = layoutFor(availableWidth());
    // An index out of range gives an empty QRect.
    return index >= 0 && index < int(l.rects.size()) ? l.rects[size_t(index)] : QRect();
}

int MultiRowTabBar::rowCount() const { return layoutFor(availableWidth()).rows; }

QSize MultiRowTabBar::sizeHint() const
{
    const int rows = std::max(1, rowCount());
    // With no tabs the bar still keeps one row of tab height, so it never collapses.
    const int h = count() ? tabSizeHint(0).height() : fontMetrics().height() + 8;
    return QSize(availableWidth(), rows * h);
}

QSize MultiRowTabBar::minimumSizeHint() const { return sizeHint(); }

int MultiRowTabBar::tabAt(const QPoint& pos) const
{
    const Layout l = layoutFor(availableWidth());
    for (int i = 0; i < int(l.rects.size()); ++i)
        if (l.rects[size_t(i)].contains(pos))
            return i;
    return -1;
}

void MultiRowTabBar::paintEvent(QPaintEvent*)
{
    const Layout l = layoutFor(availableWidth());
    QStylePainter p(this);
    const int cur = currentIndex();
    // The current tab last, so its shape overlaps its neighbours.
    std::vector<int> order;
    for (int i = 0; i < count(); ++i)
        if (i != cur)
            order.push_back(i);
    if (cur >= 0)
        order.push_back(cur);

    for (int i : order) {
        const QRect r = l.rects[size_t(i)];
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        opt.rect = r;
        // Text and icon are cleared so the style draws only the shape. The caption is drawn below,
        // centred in the stretched rect.
        opt.text.clear();
        opt.icon = QIcon();
        const bool first = r.left() == 0;
        // A tab is last when it reaches the right edge or when no tab lies to its right on the
        // same row, which covers the gap a single unstretched row leaves.
        const bool last =
            r.right() >= width() - 1 || std::none_of(l.rects.begin(), l.rects.end(), [&](const QRect& o) {
                return o.top() == r.top() && o.left() > r.left();
            });
        opt.position = first && last ? QStyleOptionTab::OnlyOneTab
                       : first       ? QStyleOptionTab::Beginning
                       : last        ? QStyleOptionTab::End
                                     : QStyleOptionTab::Middle;
        opt.selectedPosition = QStyleOptionTab::NotAdjacent;
        // Only a neighbour on the current tab's row that touches it edge to edge is marked as
        // adjacent.
        if (cur >= 0 && l.rects[size_t(cur)].top() == r.top()) {
            if (l.rects[size_t(cur)].right() + 1 == r.left())
                opt.selectedPosition = QStyleOptionTab::PreviousIsSelected;
            else if (r.right() + 1 == l.rects[size_t(cur)].left())
                opt.selectedPosition = QStyleOptionTab::NextIsSelected;
        }
        if (i == hover_ && isTabEnabled(i))
            opt.state |= QStyle::State_MouseOver;
        else
            opt.state &= ~QStyle::State_MouseOver;
        p.drawControl(QStyle::CE_TabBarTabShape, opt);
        p.setPen(
            palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        // TextShowMnemonic underlines the shortcut letter marked with '&' instead of printing the
        // '&'.
        p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, tabText(i));
    }
}

void MultiRowTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons are ignored so they reach the parent.
        event->ignore();
        return;
    }
    const int i = tabAt(event->position().toPoint());
    if (i >= 0 && isTabEnabled(i))
        setCurrentIndex(i);
    // A click on a disabled tab or on empty space changes nothing but is still accepted.
    event->accept();
}

void MultiRowTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int i = tabAt(event->position().toPoint());
    if (i != hover_) {
        hover_ = i;
        update();
    }
    event->accept();
}

// The release is accepted without QTabBar's handling, so the tab chosen on press is the only
// effect of a click.
void MultiRowTabBar::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void MultiRowTabBar::leaveEvent(QEvent* event)
{
    hover_ = -1;
    update();
    QTabBar::leaveEvent(event);
}

// The tab widget gets the multi-row bar in place of its default one, so its pages' tabs are laid
// out by it.
PageControl::PageControl(QWidget* parent) : QTabWidget(parent), bar_(new MultiRowTabBar) { setTabBar(bar_); }

}  // namespace zl
