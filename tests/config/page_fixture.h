#pragma once
// One page of tarmis on its own: a host widget with the live table, a link
// to a simulated controller, scripted boxes. No main window.
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "scripted_dialogs.h"
#include "guard.h"
#include "link.h"
#include "livetable.h"
#include "page.h"
#include "ports_folder.h"
#include "simulator.h"
#include "toolstate.h"

class PageTest : public ::testing::Test {
protected:
    PageTest()
        : guard(dialogs, QStringLiteral("ZL-4170D")), host(std::make_unique<QWidget>()),
          date(new QLabel(host.get())), time(new QLabel(host.get())),
          live(new tarmis::LiveTable(link, dialogs, guard, state, host.get(), date, time)),
          ctx{link, dialogs, guard, state, *live, {}}
    {
        live->Timer1->stop();  // ticks only where a test asks for them
        dialogs.setWindow(host.get());
        dialogs.setTimerHook(
            [this] { return std::make_pair(live->Timer1->isActive(), live->Timer1->interval()); });
    }

    ~PageTest() override { link.ClosePort(); }

    // A simulated controller on COM<com>, with the link's port open on it
    // and the tool state a found controller leaves.
    zlsim::Simulator& connectSim(int com = 1, const std::function<void(zlsim::SimOptions&)>& tweak = {})
    {
        zlsim::Simulator& sim = ports.addSim(com, tweak);
        EXPECT_TRUE(link.PortOpen(com, link.ComSpeed));
        state.ChannelCount = int8_t(sim.options().channels);
        return sim;
    }

    // Makes `page` a child of the host and shows it, as a tab would.
    template <class P>
    P& adopt(P* page)
    {
        page->setParent(host.get());
        host->show();
        page->show();
        return *page;
    }

    zltest::PortsFolder ports;
    zl::ScriptedDialogs dialogs;
    zl::Guard guard;
    zl::Link link;
    zl::ToolState state;
    std::unique_ptr<QWidget> host;
    QLabel* date;
    QLabel* time;
    tarmis::LiveTable* live;
    tarmis::PageContext ctx;
};
