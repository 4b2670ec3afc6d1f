// The Calc button end to end: an archive read from the simulator goes
// through the office module into a real office of the test's own (display,
// profile, pipe), and is looked at there through the office's own API.
#include <QPushButton>

#include "calcloader.h"
#include "expected_layout.h"
#include "fixture.h"
#include "office_inspector.h"
#include "office_process.h"
#include "termination.h"

namespace {

TEST_F(KorselTest, TheCalcButtonLeavesTheArchiveInANewDocumentOfARealOffice)
{
    if (!zltest::OfficeProcess::installed())
        GTEST_SKIP() << "LibreOffice is not installed";
    // As korsel does first thing.
    zl::ignoreWriteSignals();
    // Ended on every way out of the test; the inspector goes first.
    zltest::OfficeProcess office;
    zltest::OfficeInspector inspector(office.pipeName());

    auto& sim = addSim(5, [](zlsim::SimOptions& o) {
        o.channels = 1;
        o.installation = "=1+1";
    });
    sim.withState([](zlsim::ControllerState& s) { s.frozen = true; });
    TMainForm& f = makeForm();
    f.bt_DF_Read->click();
    ASSERT_TRUE(dialogs.records().empty());
    f.newCalc = [](std::string* why) { return korsel::loadCalcAutomation(why); };
    inspector.mark();

    f.btExportToOOo->click();

    EXPECT_TRUE(dialogs.records().empty()) << dialogs.records()[0].text.toStdString();
    EXPECT_TRUE(f.btExportToOOo->isEnabled());
    const auto docs = inspector.takeNew();
    ASSERT_EQ(docs.size(), 1u);
    const auto& doc = docs[0];
    ASSERT_EQ(doc.sheets.size(), 2u);
    EXPECT_EQ(doc.sheets[0], "Канал 1");
    EXPECT_NE(doc.sheets[1], "Канал 2") << "the document's own sheet follows";
    const zltest::SheetTexts& texts = doc.texts[0];
    EXPECT_EQ(texts, zltest::expectedSheet(f.exportSource(), 1));
    EXPECT_EQ(doc.nonTextCells[0], 0) << "every cell is text";
    EXPECT_EQ(texts.at({2, 0}), "Место установки регулятора: =1+1");
    EXPECT_EQ(texts.at({9, 13}), "Реле");
    EXPECT_EQ(texts.rbegin()->first.first + 1, 8454);
    EXPECT_TRUE(doc.visible);
    EXPECT_FALSE(doc.stored);

    inspector.terminateOffice();
    office.waitForExit(20);
}

}  // namespace
