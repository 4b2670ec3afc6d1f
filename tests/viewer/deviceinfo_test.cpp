// Device information end to end: the read and the write as the frames the
// simulated controller received, the fields they fill, and the service lock.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <optional>

#include "fixture.h"
#include "inifile.h"
#include "servicelock.h"

namespace {

// The built-in service-lock code, typed into the password box in the lock tests.
const char* const kCode = "ZL4170-SRV";
// The box text shown when the controller refuses an address write.
const char* const kRefused = "Регулятор не принял новый сетевой адрес!";

// The 32 bytes a text write sends: the text in CP1251, then the zero byte and blanks, or cut to 32
// bytes.
std::vector<uint8_t> field(const std::string& utf8)
{
    const auto f = korsel::commentField(zl::cp1251::fromUtf8(utf8));
    return {f.begin(), f.end()};
}

// A read's four requests, in order: serial number (7), address (5), installation text (9) and
// identity (3), all with no data and all at `addr`.
std::vector<Frame> readAt(int addr) { return {{addr, 7, {}}, {addr, 5, {}}, {addr, 9, {}}, {addr, 3, {}}}; }

std::vector<Frame> operator+(std::vector<Frame> a, const std::vector<Frame>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first `skip` replies come as usual and the next one is never sent; later replies are
// unaffected.
zlsim::Faults silentReply(int skip)
{
    zlsim::Faults f;
    f.silent = true;
    f.skip = skip;
    f.count = 1;
    return f;
}

// What the user types: key presses into the field's line edit, over what
// it holds.
void typeInto(QWidget* field, const QString& text)
{
    // A spin box is not itself a line edit, so its inner QLineEdit gets the keys. Selecting all
    // first makes the typed text replace what the field held.
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (!edit)
        edit = field->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    for (QChar ch : text) {
        // Digits carry their own key codes; other characters go as Key_unknown with their text,
        // which the line edit still inserts.
        QKeyEvent press(QEvent::KeyPress, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_unknown,
                        Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(edit, &press);
    }
}

// Each test starts its own simulated controller through start() and inspects the frames it
// received and the message boxes recorded in `dialogs`.
class DeviceInfoTest : public KorselTest {
protected:
    // Its reads and writes lose single replies: each costs one wait.
    DeviceInfoTest() { link.timing = zltest::replyWaits(zltest::kSteadyReplyMs); }

    // A fresh controller on COM1 and a window started on it; the requests
    // and boxes of the start-up are forgotten. With `lostAtStart` the reply
    // to that command is lost once during the start-up.
    zlsim::Simulator& start(const std::function<void(zlsim::SimOptions&)>& tweak = {}, int lostAtStart = 0)
    {
        // The old window goes first, so nothing of it can talk to a simulator that is being
        // stopped.
        form.reset();
        if (sim_)
            sim_->stop();
        // Serial 4660 and the installation text are the values the read tests expect from a fresh
        // start.
        sim_ = &addSim(1, [&](zlsim::SimOptions& o) {
            o.serial = 4660;
            o.installation = "Котельная №1";
            if (tweak)
                tweak(o);
        });
        // Only the start-up read meets this fault; clearFaults below removes it before the test's
        // own steps.
        if (lostAtStart)
            sim_->setFaults({.silent = true, .count = 1, .command = lostAtStart});
        dialogs.clear();
        makeForm();
        EXPECT_EQ(link.ActivePort, 1);
        // A lost start-up reply shows exactly one RX Error box, and a clean start shows none.
        EXPECT_EQ(boxTexts(), lostAtStart ? std::vector<QString>{"RX Error"} : std::vector<QString>{});
        // Faults, requests and boxes are cleared, so frames() and boxTexts() see only what the
        // test itself causes.
        sim_->clearFaults();
        sim_->clearRequests();
        dialogs.clear();
        return *sim_;
    }

    // The controller of the latest start(), stopped before the next start adds another.
    zlsim::Simulator* sim_ = nullptr;
};

// ------------------------------------------------------------- read

TEST_F(DeviceInfoTest, StartUpFillsTheFieldsAndAReadAsksSerialAddressTextIdentity)
{
    // The identity holds markup, to show that the panel prints it as text.
    start([](zlsim::SimOptions& o) { o.identity = "<b>Тавс ЗL-41</b> v2"; });
    TMainForm& f = *form;
    EXPECT_EQ(f.GroupBox2->speSerial->value(), 4660);  // reply bytes 34 12
    EXPECT_EQ(f.GroupBox2->speAddr->value(), 1);
    EXPECT_EQ(f.GroupBox2->edComment->text(), "Котельная №1");
    // Device texts are never markup.
    EXPECT_EQ(f.panelText(1), "<b>Тавс ЗL-41</b> v2");
    // PlainText keeps the tags visible instead of rendering them.
    EXPECT_EQ(f.Panels[1]->textFormat(), Qt::PlainText);

    f.GroupBox2->btReadInfo->click();
    // The click sends one full read at address 1, and no box appears.
    EXPECT_EQ(frames(*sim_), readAt(1));
    EXPECT_TRUE(dialogs.records().empty());
}

// A read stops at its first failure; what it did not reach keeps its text,
// the status panel included.
TEST_F(DeviceInfoTest, AReadThatStopsEarlyLeavesTheRestAsItWas)
{
    // With `skip` replies answered, the one after them is lost. The read sends no further request
    // after that, so skip + 1 frames arrive, and the fields before the loss are updated. The
    // identity panel is last in the read, so it keeps the old text even when only the identity is
    // unanswered.
    const struct Case {
        const char* what;
        int skip;  // replies that come before the silent one
        bool serial, addr, text;
    } cases[] = {
        {"serial unanswered", 0, false, false, false},
        {"address unanswered", 1, true, false, false},
        {"text unanswered", 2, true, true, false},
        {"identity unanswered", 3, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zlsim::Simulator& sim = start();
        TMainForm& f = *form;
        // Known values that the read must either replace or leave alone.
        f.GroupBox2->speSerial->setValue(777);
        f.GroupBox2->speAddr->setValue(9);
        f.GroupBox2->edComment->setText("прежний текст");
        f.Panels[1]->setText("прежний регулятор");
        sim.setFaults(silentReply(c.skip));

        f.GroupBox2->btReadInfoClick();
        const std::vector<Frame> all = readAt(1);
        EXPECT_EQ(frames(sim), std::vector<Frame>(all.begin(), all.begin() + c.skip + 1));
        EXPECT_EQ(boxTexts(), std::vector<QString>{"RX Error"});
        // Every box carries the application's caption.
        EXPECT_EQ(dialogs.records()[0].caption, "ЗЛ-4170Д");
        EXPECT_EQ(f.GroupBox2->speSerial->value(), c.serial ? 4660 : 777);
        EXPECT_EQ(f.GroupBox2->speAddr->value(), c.addr ? 1 : 9);
        EXPECT_EQ(f.GroupBox2->edComment->text(), c.text ? "Котельная №1" : "прежний текст");
        EXPECT_EQ(f.panelText(1), "прежний регулятор");
    }
}

// The spin boxes clamp what they show: address 200 shows 127, address 0 shows 1, and serial 0
// shows 1. The address stored in the INI file matches the controller's, so the start-up read
// reaches it at that address.
TEST_F(DeviceInfoTest, RepliesShowWithinTheFieldsRanges)
{
    const struct Case {
        int address;  // the controller's, and the stored one
        uint16_t serial;
        int shownAddr, shownSerial;
    } cases[] = {{1, 4660, 1, 4660}, {1, 0, 1, 1}, {1, 65535, 1, 65535}, {200, 1, 127, 1}, {0, 7, 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        SCOPED_TRACE(c.serial);
        writeIni("[General]\nDevice address=" + std::to_string(c.address) + "\n");
        start([&](zlsim::SimOptions& o) {
            o.address = uint8_t(c.address);
            o.serial = c.serial;
        });
        EXPECT_EQ(form->GroupBox2->speAddr->value(), c.shownAddr);
        EXPECT_EQ(form->GroupBox2->speSerial->value(), c.shownSerial);
        EXPECT_EQ(link.DevAddr, c.address) << "the reply does not change the address in use";
    }
}

// A text reply without its zero byte ends at the reply's length, never in
// bytes an earlier, longer reply left in the buffer.
TEST_F(DeviceInfoTest, ATextReplyEndsAtItsLength)
{
    // The third reply, the text, loses its last byte, its zero. The text still ends at the reply's
    // length, and no error box appears.
    zlsim::Simulator& sim = start();
    zlsim::Faults noZero;
    noZero.lengthDelta = -1;
    noZero.skip = 2;
    noZero.count = 1;
    sim.setFaults(noZero);
    form->GroupBox2->btReadInfoClick();
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(form->GroupBox2->edComment->text(), "Котельная №1");
}

// ------------------------------------------------------------- write

TEST_F(DeviceInfoTest, WriteSendsAddressSerialTextThenReadsAtTheAddressInUse)
{
    // A write sends the address (command 4, the two guard bytes and then the new address) to the
    // old address. It then sends the serial number (8, low byte first) and the text (10) to the
    // address in use, and always ends with a read there. A refused or unanswered step stops the
    // writes after it, but not the read.
    const struct Case {
        const char* what;
        std::function<void(TMainForm&, zlsim::Simulator&)> arrange;
        std::vector<Frame> frames;
        std::vector<QString> boxes;
        int devAddr;
    } cases[] = {
        {"new address, fields locked as at start",
         [](TMainForm& f, zlsim::Simulator&) {
             f.GroupBox2->speAddr->setValue(5);
             f.GroupBox2->edComment->setText("Котельная");
         },
         std::vector<Frame>{{1, 4, {0xA5, 0x5A, 5}}, {5, 8, {0x34, 0x12}}, {5, 10, field("Котельная")}} +
             readAt(5),
         {},
         5},
        {"same address",
         [](TMainForm&, zlsim::Simulator&) {},
         std::vector<Frame>{{1, 4, {0xA5, 0x5A, 1}}, {1, 8, {0x34, 0x12}}, {1, 10, field("Котельная №1")}} +
             readAt(1),
         {},
         1},
        {"emptied address field sends the minimum",
         [](TMainForm& f, zlsim::Simulator&) {
             f.GroupBox2->speAddr->setValue(9);
             // The emptied spin-box text makes the write send the field's minimum, 1, instead of
             // the 9 set just before.
             f.GroupBox2->speAddr->findChild<QLineEdit*>()->setText("");
         },
         std::vector<Frame>{{1, 4, {0xA5, 0x5A, 1}}, {1, 8, {0x34, 0x12}}, {1, 10, field("Котельная №1")}} +
             readAt(1),
         {},
         1},
        {"address write refused: nothing else is written, the read stays at the old address",
         [this](TMainForm& f, zlsim::Simulator&) {
             // The link sends 12 34 while the simulator expects its default guard, so the
             // controller refuses.
             link.AddrWriteGuard = {0x12, 0x34};
             f.GroupBox2->speAddr->setValue(5);
         },
         std::vector<Frame>{{1, 4, {0x12, 0x34, 5}}} + readAt(1),
         {kRefused},
         1},
        {"address write unanswered",
         [](TMainForm&, zlsim::Simulator& sim) { sim.setFaults(silentReply(0)); },
         std::vector<Frame>{{1, 4, {0xA5, 0x5A, 1}}} + readAt(1),
         {"RX Error"},
         1},
        {"serial write unanswered: the address has moved, the text is not sent",
         [](TMainForm& f, zlsim::Simulator& sim) {
             f.GroupBox2->speAddr->setValue(5);
             // The address reply (skip 1) arrives, so the link moves to 5. The serial reply is
             // then lost, and the text is never sent.
             sim.setFaults(silentReply(1));
         },
         std::vector<Frame>{{1, 4, {0xA5, 0x5A, 5}}, {5, 8, {0x34, 0x12}}} + readAt(5),
         {"RX Error"},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zlsim::Simulator& sim = start();
        c.arrange(*form, sim);
        form->GroupBox2->btWriteInfo->click();
        EXPECT_EQ(frames(sim), c.frames);
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(link.DevAddr, c.devAddr);
        EXPECT_EQ(form->GroupBox2->speAddr->value(), c.devAddr)
            << "the re-read shows the controller's address";
        // Closing the form saves the address in use to the INI file. The guard is then restored
        // and the file removed, so the next case starts fresh.
        form->close();
        EXPECT_EQ(zl::IniFile(iniPath).ReadInteger("General", "Device address", -1), c.devAddr);
        link.AddrWriteGuard = zl::kAddrWriteGuardDefault;
        std::remove(iniPath.c_str());
    }
}

// The guard code comes from the settings when they hold one; a controller
// that expects another refuses the write and the viewer stays where it was.
TEST_F(DeviceInfoTest, TheAddressWriteCarriesTheGuardOfTheSettings)
{
    // A setting that parses as a guard replaces the default one. One that does not parse, like a
    // missing key, leaves the default A5 5A, and the write goes through.
    const struct Case {
        const char* setting;  // nullptr: no key
        std::vector<uint8_t> sent;
        std::vector<QString> boxes;
        int devAddr;
    } cases[] = {
        {nullptr, {0xA5, 0x5A, 5}, {}, 5},
        {"12 34", {0x12, 0x34, 5}, {kRefused}, 1},
        {"not a guard", {0xA5, 0x5A, 5}, {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "no key");
        writeIni(c.setting ? std::string("[General]\nAddress write guard=") + c.setting + "\n"
                           : std::string("[General]\n"));
        zlsim::Simulator& sim = start();
        form->GroupBox2->speAddr->setValue(5);
        form->GroupBox2->btWriteInfoClick();
        const auto got = frames(sim);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], (Frame{1, 4, c.sent}));
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(link.DevAddr, c.devAddr);
    }
}

// Whatever is typed, the text frame is always 32 bytes in CP1251.
TEST_F(DeviceInfoTest, TheTextGoesInCp1251AsOneFieldOf32Bytes)
{
    const std::string k40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    const struct Case {
        const char* what;
        QString text;
        std::vector<uint8_t> sent;
        QString reread;
    } cases[] = {
        {"empty", "", field(""), ""},
        {"Cyrillic", "Котельная №2, ул. Ленина", field("Котельная №2, ул. Ленина"),
         "Котельная №2, ул. Ленина"},
        {"characters without a CP1251 form", "Дом ☃ 1 — 𝄞", field("Дом ? 1 — ?"), "Дом ? 1 — ?"},
        {"40 characters", QString::fromStdString(k40), field(k40.substr(0, 32)),
         QString::fromStdString(k40.substr(0, 32))},
        {"40 Cyrillic letters", QString(40, QChar(u'Ж')), std::vector<uint8_t>(32, 0xC6),
         QString(32, QChar(u'Ж'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zlsim::Simulator& sim = start();
        form->GroupBox2->edComment->setText(c.text);
        form->GroupBox2->btWriteInfoClick();
        const auto got = frames(sim);
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got[2].cmd, 10);
        ASSERT_EQ(got[2].data.size(), 32u);
        EXPECT_EQ(got[2].data, c.sent);
        EXPECT_EQ(form->GroupBox2->edComment->text(), c.reread);
    }
}

// No simulator is added, so the address write fails to send, nothing else is written, and the
// closing read fails too. That gives exactly two TX Error boxes, and the address in use stays 1.
TEST_F(DeviceInfoTest, WithoutAControllerTheWriteAndTheReadEachReportTxError)
{
    TMainForm& f = makeForm();
    dialogs.clear();
    f.GroupBox2->speAddr->setValue(5);
    f.GroupBox2->btWriteInfoClick();
    EXPECT_EQ(boxTexts(), (std::vector<QString>{"TX Error", "TX Error"}));
    EXPECT_EQ(link.DevAddr, 1);
}

// "Изменить" changes the serial number and the installation text only to
// what the controller gave or the user typed: the start value of a field
// that was never read (the serial field's 1, the empty text) and the 1 that
// a serial number 0 shows as never reach the controller.
TEST_F(DeviceInfoTest, TheWriteChangesSerialAndTextOnlyToWhatTheControllerOrTheUserGave)
{
    const QString serialNotWritten = "Серийный номер не записан: он не был прочитан из регулятора.";
    const QString textNotWritten = "Место установки не записано: оно не было прочитано из регулятора.";
    // Every write in these cases keeps address 1 with the default guard.
    const Frame addrWrite{1, 4, {0xA5, 0x5A, 1}};
    const Frame text1{1, 10, field("Котельная №1")};
    // Pushes the lock code for the password box, double-clicks the serial field to unlock it, then
    // types the serial number key by key. 4321 = 0x10E1 is sent as E1 10.
    auto openLockAndType = [this](const QString& serial) {
        return [this, serial](TMainForm& f) {
            dialogs.pushInput(QString::fromLatin1(kCode));
            doubleClick(f.GroupBox2->speSerial);
            ASSERT_FALSE(f.GroupBox2->speSerial->isReadOnly());
            typeInto(f.GroupBox2->speSerial, serial);
        };
    };
    const struct Case {
        const char* what;
        uint16_t serial;  // the controller's
        int lostAtStart;  // command whose reply the start-up lost; 0: none
        std::function<void(TMainForm&)> user;
        std::vector<Frame> writes;  // before the re-read
        std::vector<QString> boxes;
        uint16_t serialAfter;  // the controller's
        const char* textAfter;
    } cases[] = {
        {"serial reply lost at start-up: neither serial number nor text is written", 4000, 7, {},
         {addrWrite}, {serialNotWritten + "\n" + textNotWritten}, 4000, "Котельная №1"},
        {"serial reply lost, a text typed: only the text is written", 4000, 7,
         [](TMainForm& f) { typeInto(f.GroupBox2->edComment, "Котельная №3"); },
         {addrWrite, {1, 10, field("Котельная №3")}}, {serialNotWritten}, 4000, "Котельная №3"},
        {"serial reply lost, a serial number typed with the lock open: it is written", 4000, 7,
         openLockAndType("4321"), {addrWrite, {1, 8, {0xE1, 0x10}}}, {textNotWritten}, 4321, "Котельная №1"},
        {"serial reply lost, the field set while locked: not the user's, not written", 4000, 7,
         [](TMainForm& f) { f.GroupBox2->speSerial->setValue(77); }, {addrWrite},
         {serialNotWritten + "\n" + textNotWritten}, 4000, "Котельная №1"},
        {"text reply lost at start-up: the serial number goes back as read", 4000, 9, {},
         {addrWrite, {1, 8, {0xA0, 0x0F}}}, {textNotWritten}, 4000, "Котельная №1"},
        {"serial number 0 goes back as 0, not as the 1 shown", 0, 0, {}, {addrWrite, {1, 8, {0, 0}}, text1},
         {}, 0, "Котельная №1"},
        {"serial number 0, the user types 1 with the lock open: 1 is written", 0, 0, openLockAndType("1"),
         {addrWrite, {1, 8, {1, 0}}, text1}, {}, 1, "Котельная №1"},
        {"the text emptied by the user is written empty", 4000, 0,
         [](TMainForm& f) {
             f.GroupBox2->edComment->selectAll();
             QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
             QCoreApplication::sendEvent(f.GroupBox2->edComment, &del);
         },
         {addrWrite, {1, 8, {0xA0, 0x0F}}, {1, 10, field("")}}, {}, 4000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zlsim::Simulator& sim = start([&](zlsim::SimOptions& o) { o.serial = c.serial; }, c.lostAtStart);
        TMainForm& f = *form;
        // Command 7 is the serial request; with its reply lost, the field shows its start value.
        if (c.lostAtStart == 7) {
            EXPECT_EQ(f.GroupBox2->speSerial->value(), 1) << "the field's start value";
        }
        if (c.user)
            c.user(f);
        dialogs.clear();

        // When both fields are unwritten, their two messages share one box, joined by a newline.
        // 4000 = 0x0FA0 goes back as A0 0F.
        f.GroupBox2->btWriteInfo->click();
        EXPECT_EQ(frames(sim), c.writes + readAt(1));
        EXPECT_EQ(boxTexts(), c.boxes);
        for (const auto& box : dialogs.records())
            EXPECT_EQ(box.caption, "ЗЛ-4170Д");
        // The controller's state after the click: unwritten fields keep their values, and written
        // ones take the user's.
        sim.withState([&](zlsim::ControllerState& s) {
            EXPECT_EQ(s.serial, c.serialAfter);
            EXPECT_EQ(s.installation, zl::cp1251::fromUtf8(c.textAfter));
        });
        // The re-read showed the controller's values: the next click writes them back.
        EXPECT_EQ(f.GroupBox2->edComment->text(), QString::fromUtf8(c.textAfter));
        // A second write right after the re-read sends all three writes with no box, because the
        // re-read has now given both fields.
        sim.clearRequests();
        dialogs.clear();
        f.GroupBox2->btWriteInfoClick();
        EXPECT_EQ(frames(sim), (std::vector<Frame>{addrWrite,
                                                   {1, 8, {uint8_t(c.serialAfter & 0xFF), uint8_t(c.serialAfter >> 8)}},
                                                   {1, 10, field(c.textAfter)}} +
                                readAt(1)));
        EXPECT_TRUE(boxTexts().empty());
    }
}

// The controller's bytes go back as they came: an installation text that is
// not touched is written byte for byte, also where its bytes name no
// character (0x98 in CP1251).
TEST_F(DeviceInfoTest, AnUntouchedTextGoesBackByteForByte)
{
    zlsim::Simulator& sim = start();
    // Two ASCII bytes, then a byte with no CP1251 character, then a letter, all set straight into
    // the controller's state.
    const std::string raw = std::string("AB\x98") + "\xCA";
    sim.withState([&](zlsim::ControllerState& s) { s.installation = raw; });
    form->GroupBox2->btReadInfoClick();
    sim.clearRequests();
    form->GroupBox2->btWriteInfoClick();
    const auto got = frames(sim);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[2].cmd, 10);
    // The expected field is built from the raw bytes, not from any text conversion.
    const auto expected = korsel::commentField(raw);
    EXPECT_EQ(got[2].data, std::vector<uint8_t>(expected.begin(), expected.end()));
}

// An address write is taken only from a reply whose first byte is 0: a
// refusal with bytes after it, or a reply without data, keeps the address,
// and the INI file keeps it for the next start.
TEST_F(DeviceInfoTest, AnAddressWriteIsTakenOnlyFromAReplyThatBeginsWithZero)
{
    // A wrong guard makes the controller refuse with 01. `lengthDelta` stretches or cuts that one
    // address reply: -1 leaves no data byte at all. Only a reply whose first byte is 0 moves the
    // link to address 5; the others keep address 1 and show the refusal box.
    const struct Case {
        const char* what;
        bool rightGuard;
        int lengthDelta;
        int devAddr;
    } cases[] = {
        {"refusal 01 with one byte more", false, 1, 1},
        {"refusal 01 with five bytes more", false, 5, 1},
        {"refusal cut to no data", false, -1, 1},
        {"acceptance 00 with one byte more", true, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The form and the INI file go before start(), so an address saved by the previous case is
        // not used for this one.
        form.reset();
        std::remove(iniPath.c_str());
        zlsim::Simulator& sim = start([&](zlsim::SimOptions& o) {
            if (!c.rightGuard)
                o.addrGuard = {0x12, 0x34};
        });
        form->GroupBox2->speAddr->setValue(5);
        sim.setFaults({.lengthDelta = c.lengthDelta, .count = 1, .command = 4});
        form->GroupBox2->btWriteInfo->click();

        const std::vector<Frame> writes =
            c.devAddr == 5 ? std::vector<Frame>{{1, 4, {0xA5, 0x5A, 5}}, {5, 8, {0x34, 0x12}},
                                                {5, 10, field("Котельная №1")}}
                           : std::vector<Frame>{{1, 4, {0xA5, 0x5A, 5}}};
        EXPECT_EQ(frames(sim), writes + readAt(c.devAddr));
        EXPECT_EQ(boxTexts(), c.devAddr == 5 ? std::vector<QString>{} : std::vector<QString>{kRefused});
        EXPECT_EQ(link.DevAddr, c.devAddr);
        EXPECT_EQ(form->GroupBox2->speAddr->value(), c.devAddr);
        form->close();
        EXPECT_EQ(zl::IniFile(iniPath).ReadInteger("General", "Device address", -1), c.devAddr);
    }
}

// ------------------------------------------------------------- service lock

// Every double-click asks for the code; the last entry decides for both
// fields together.
TEST_F(DeviceInfoTest, TheLockOpensAndClosesBothFieldsTogether)
{
    // Each step double-clicks one of the two fields and answers the masked password box. The entry
    // of that step alone decides whether both the address and serial fields are unlocked; the text
    // field is never read-only.
    start();
    TMainForm& f = *form;
    const QString code = QString::fromLatin1(kCode);
    const struct Step {
        const char* what;
        QWidget* field;
        std::optional<QString> entry;  // nullopt: Cancel
        bool open;
    } steps[] = {
        {"right code on the address", f.GroupBox2->speAddr, code, true},
        {"wrong code", f.GroupBox2->speSerial, "ZL4170-SRv", false},
        {"right code on the serial", f.GroupBox2->speSerial, code, true},
        {"Cancel", f.GroupBox2->speAddr, std::nullopt, false},
        {"right code again", f.GroupBox2->speAddr, code, true},
        {"11 characters", f.GroupBox2->speSerial, code + "0", false},
        {"right code", f.GroupBox2->speSerial, code, true},
        {"the code and 290 more, cut to 255", f.GroupBox2->speAddr, code + QString(290, 'x'), false},
        {"an empty entry", f.GroupBox2->speSerial, QString(), false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        dialogs.clear();
        if (s.entry)
            dialogs.pushInput(*s.entry);
        else
            dialogs.pushInput({}, false);
        // The double-click must open exactly one box, with the password caption and an empty text.
        doubleClick(s.field);
        ASSERT_EQ(dialogs.records().size(), 1u);
        const auto& box = dialogs.records()[0];
        EXPECT_EQ(box.caption, "Введите пароль");
        EXPECT_EQ(box.text, "");
        EXPECT_TRUE(box.masked);
        EXPECT_EQ(f.GroupBox2->speSerial->isReadOnly(), !s.open);
        EXPECT_EQ(f.GroupBox2->speAddr->isReadOnly(), !s.open);
        EXPECT_FALSE(f.GroupBox2->edComment->isReadOnly());
    }
}

// The INI key holds the digest of the installer's own CP1251 code, and then only that code opens.
// A 63-digit digest opens nothing. Closing the form leaves the key exactly as written.
TEST_F(DeviceInfoTest, AnInstallerSetsACodeOfTheirOwnAsADigest)
{
    const std::string own = "Котёл-2024";
    const std::string digest = korsel::ServiceLock::digestOf(zl::cp1251::fromUtf8(own));
    const struct Case {
        const char* what;
        std::string setting;  // empty: no key
        const char* entry;
        bool open;
    } cases[] = {
        {"own code", digest, own.c_str(), true},
        {"built-in code no longer", digest, kCode, false},
        {"no setting: built-in code", "", kCode, true},
        {"mistyped setting: nothing opens", digest.substr(0, 63), kCode, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(c.setting.empty() ? "[General]\n" : "[General]\nService lock=" + c.setting + "\n");
        // Each case builds a new form, so the INI file written just before is the one read.
        TMainForm& f = makeForm();
        dialogs.clear();
        dialogs.pushInput(QString::fromUtf8(c.entry));
        doubleClick(f.GroupBox2->speSerial);
        EXPECT_EQ(f.GroupBox2->speSerial->isReadOnly(), !c.open);
        f.close();
        EXPECT_EQ(zl::IniFile(iniPath).ReadValue("General", "Service lock").value_or(""), c.setting)
            << "kept as it was";
        // The form goes before the next case writes its own INI file.
        form.reset();
    }
}

}  // namespace
