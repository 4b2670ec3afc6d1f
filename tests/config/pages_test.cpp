// The page base: bringing a page forward to report an error runs no show
// handler, and the live table's pause holds for as long as any write runs.
#include <QTabWidget>
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "pagecontrol.h"

namespace {

class CountingPage : public tarmis::Page {
public:
    CountingPage(tarmis::PageContext& ctx, const char* name) : Page(ctx, name) {}
    void showPage() override { ++shows; }
    void reportBadEntry() { badEntry(nullptr); }
    void reportLinkFailure() { linkError("ZL_Test_Rd"); }
    int shows = 0;
};

TEST_F(PageTest, BringingAPageForwardShowsItWithoutRunningShowHandlers)
{
    // outer tab 1 holds inner tabs; the page sits on inner tab 2
    auto* outer = new zl::PageControl(host.get());
    auto* first = new CountingPage(ctx, "first");
    auto* holder = new QWidget;
    outer->addTab(first, "first");
    outer->addTab(holder, "holder");
    auto* inner = new zl::PageControl(holder);
    auto* other = new CountingPage(ctx, "other");
    auto* page = new CountingPage(ctx, "page");
    inner->addTab(other, "other");
    inner->addTab(page, "page");
    int changes = 0;
    QObject::connect(outer, &QTabWidget::currentChanged, [&] { ++changes; });
    QObject::connect(inner, &QTabWidget::currentChanged, [&] { ++changes; });
    host->show();
    ASSERT_EQ(outer->currentWidget(), first);
    ASSERT_EQ(inner->currentWidget(), other);

    page->reportBadEntry();
    EXPECT_EQ(outer->currentWidget(), holder);
    EXPECT_EQ(inner->currentWidget(), page);
    EXPECT_EQ(changes, 0) << "no tab announced a change, so no page read the controller";
    EXPECT_EQ(page->shows + other->shows + first->shows, 0);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text, "Неверные данные!");
    EXPECT_EQ(dialogs.records()[0].caption, "Ошибка");
    EXPECT_EQ(dialogs.records()[0].icon, zl::MsgIcon::Error);

    outer->setCurrentWidget(first);
    page->reportLinkFailure();
    EXPECT_EQ(outer->currentWidget(), holder);
    EXPECT_EQ(dialogs.records().back().text, "Ошибка связи! (ZL_Test_Rd)");
}

TEST_F(PageTest, PauseSwitchesTheLiveTableOnAgainOnlyWhenTheLastWriteEnds)
{
    live->Timer1->start();
    {
        auto outer = live->pause();
        EXPECT_FALSE(live->Timer1->isActive());
        {
            auto inner = live->pause();
        }
        EXPECT_FALSE(live->Timer1->isActive()) << "an outer write still runs";
    }
    EXPECT_TRUE(live->Timer1->isActive());

    // A write that throws still ends its pause.
    try {
        auto p = live->pause();
        throw std::runtime_error("bad entry");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(live->Timer1->isActive());

    // Once the window closes, nothing switches the timer on again.
    {
        auto p = live->pause();
        live->shutDown();
    }
    EXPECT_FALSE(live->Timer1->isActive());
}

}  // namespace
