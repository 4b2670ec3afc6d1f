#pragma once
// A tab widget whose tabs wrap onto several rows instead of scrolling, so
// every page stays in sight and no caption is cut. The row of the current
// tab sits next to the page, as on the desktop the users know.
#include <QTabBar>
#include <QTabWidget>

#include <vector>

namespace zl {

class MultiRowTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit MultiRowTabBar(QWidget* parent = nullptr);

    // Where tab `index` is drawn and clicked, in the bar's coordinates.
    QRect rowTabRect(int index) const;
    int rowCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Layout {
        std::vector<QRect> rects;
        int rows = 0;
    };
    Layout layoutFor(int width) const;
    int availableWidth() const;
    int tabAt(const QPoint& pos) const;

    int hover_ = -1;
};

class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    MultiRowTabBar* rowTabBar() const { return bar_; }

private:
    MultiRowTabBar* bar_;
};

}  // namespace zl
