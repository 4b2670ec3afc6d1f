// The simulated archive memory: golden records at their offsets, every slot
// as the plan places it, block reads at any offset, and the erase.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "archive_image.h"
#include "controller_state.h"

using zlsim::ArchivePlan;
using zlsim::ControllerState;
using Bytes = std::vector<uint8_t>;
using Reply = std::optional<Bytes>;

namespace {

Bytes slice(const Bytes& image, uint32_t offset, size_t n = 32)
{
    return Bytes(image.begin() + offset, image.begin() + offset + n);
}

int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
bool isBcd(uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

// Seconds since the start of 2024 (the image lies in its January).
int64_t januarySeconds(const zl::TClock& c)
{
    EXPECT_EQ(c.Year, 0x24);
    EXPECT_EQ(c.Month, 0x01);
    for (uint8_t b : {c.Sec, c.Min, c.Hour, c.Day})
        EXPECT_TRUE(isBcd(b));
    return ((fromBcd(c.Day) * 24 + fromBcd(c.Hour)) * 60 + fromBcd(c.Min)) * 60 + fromBcd(c.Sec);
}

zl::TArchiveRecord recordAt(const Bytes& image, int channel, int channels, uint32_t slot)
{
    zl::TArchiveRecord r;
    zl::decode(image.data() + zl::archiveRecordOffset(channel, channels, slot), r);
    return r;
}

}  // namespace

// Seed 1 (the default), byte for byte: records the viewer's tests can name.
TEST(ArchiveImage, NamesItsRecordsAtTheirOffsets)
{
    struct Case {
        const char* what;
        int channels;
        uint32_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"one channel: slot 0, in the middle of the wrapped ring",
         1,
         0x000000,
         {0x00, 0x05, 0x12, 0x05, 0x12, 0x01, 0x24, 0x09, 0x02, 0xB7, 0x01, 0xFD, 0x01, 0xBF, 0x01, 0xFD,
          0x01, 0x2B, 0x00, 0x6C, 0x01, 0x02, 0x02, 0x02, 0x02, 0x0E, 0x08, 0x01, 0x33, 0x12, 0x00, 0x00}},
        {"one channel: the newest record, slot 4135",
         1,
         0x0204E0,
         {0x00, 0x00, 0x09, 0x01, 0x15, 0x01, 0x24, 0x09, 0x02, 0xB7, 0x01, 0xFD, 0x01, 0xBF, 0x01, 0xFD,
          0x01, 0x25, 0x00, 0x70, 0x01, 0x06, 0x02, 0x06, 0x02, 0xFC, 0x07, 0x01, 0x33, 0x12, 0x00, 0x00}},
        {"one channel: erased ahead of the newest, slot 4136", 1, 0x020500, Bytes(32, 0xFF)},
        {"one channel: a torn record, slot 10",
         1,
         0x000140,
         {0x00, 0x15, 0x12, 0x05, 0x12, 0x01, 0x24, 0xFE, 0x01, 0xAA, 0x01, 0xF2, 0x01, 0xB2, 0x01, 0xF2,
          0x01, 0x2D, 0x00, 0x6B, 0x01, 0x01, 0x02, 0x01, 0x02, 0x01, 0x08, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"one channel: settings record 1", 1, 0x041F80, {0x00, 0x00, 0x09, 0x06, 0x13, 0x01, 0x24, 0x00,
                                                         0x01, 0x0A, 0x00, 0x0A, 0x00, 0x50, 0x00, 0xC8,
                                                         0x00, 0x00, 0x00, 0x0A, 0x00, 0x78, 0x00, 0x10,
                                                         0x00, 0x05, 0x00, 0x00, 0x00, 0x32, 0x00, 0x51}},
        {"one channel: settings record 4, the memory's last block",
         1,
         0x041FE0,
         {0x00, 0x21, 0x21, 0x07, 0x14, 0x01, 0x24, 0x04, 0x01, 0x0A, 0x00, 0x0A, 0x00, 0x50, 0x00, 0xC8,
          0x00, 0x00, 0x00, 0x0A, 0x00, 0x78, 0x00, 0x0A, 0x00, 0x05, 0x00, 0x00, 0x00, 0x32, 0x00, 0x51}},
        {"two channels: channel 1's oldest record, slot 2176",
         2,
         0x011000,
         {0x00, 0x09, 0x12, 0x05, 0x12, 0x01, 0x24, 0xFE, 0x01, 0xAC, 0x01, 0xF2, 0x01, 0xB4, 0x01, 0xF2,
          0x01, 0x2F, 0x00, 0x6A, 0x01, 0x00, 0x02, 0x00, 0x02, 0xF5, 0x07, 0x01, 0x33, 0x12, 0x00, 0x00}},
        {"two channels: channel 1's settings record 1",
         2,
         0x020F80,
         {0x00, 0x00, 0x09, 0x06, 0x13, 0x01, 0x24, 0x00, 0x01, 0x0A, 0x00, 0x0A, 0x00, 0x50, 0x00, 0xC8,
          0x00, 0x00, 0x00, 0x0A, 0x00, 0x78, 0x00, 0x10, 0x00, 0x05, 0x00, 0x00, 0x00, 0x32, 0x00, 0x51}},
        {"two channels: channel 2's first record",
         2,
         0x021000,
         {0x00, 0x01, 0x07, 0x06, 0x13, 0x01, 0x24, 0x1E, 0x02, 0xEA, 0x01, 0x12, 0x02, 0xF2, 0x01, 0x12,
          0x02, 0xC0, 0xFF, 0xAC, 0x01, 0x26, 0x02, 0x26, 0x02, 0xE3, 0x07, 0x01, 0x33, 0x12, 0x00, 0x00}},
        {"two channels: channel 2, supply sensor missing at slot 200",
         2,
         0x022900,
         {0x00, 0x21, 0x10, 0x06, 0x13, 0x01, 0x24, 0x48, 0xF4, 0xD0, 0x01, 0xF3, 0x01, 0xD8, 0x01, 0xF3,
          0x01, 0xE6, 0xFF, 0x96, 0x01, 0xF4, 0x01, 0xF4, 0x01, 0xD4, 0x07, 0x01, 0x33, 0x12, 0x00, 0x00}},
        {"two channels: channel 2, a damaged marker at slot 1500",
         2,
         0x02CB80,
         {0x00, 0x01, 0x08, 0x07, 0x14, 0x01, 0x24, 0xF8, 0x01, 0xC5, 0x01, 0xEC, 0x01, 0xCD, 0x01, 0xEC,
          0x01, 0xCE, 0xFF, 0xA4, 0x01, 0xF4, 0x01, 0xF4, 0x01, 0xC8, 0x07, 0x01, 0x33, 0x12, 0x00, 0x01}},
        {"two channels: channel 2 erased after its newest, slot 3000", 2, 0x038700, Bytes(32, 0xFF)},
        {"two channels: channel 2's settings record 1",
         2,
         0x041F80,
         {0x00, 0x00, 0x09, 0x06, 0x13, 0x01, 0x24, 0x00, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x05, 0x00, 0x3C, 0x00, 0x1A, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x1E, 0x00, 0x51}},
    };
    const ControllerState one(1, 1, "", "", 1), two(2, 1, "", "", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes& image = c.channels == 1 ? one.archive : two.archive;
        ASSERT_EQ(image.size(), zl::kArchiveSize);
        EXPECT_EQ(slice(image, c.offset), c.bytes);
    }
}

// Every slot of every channel, against the plan: what is erased is erased,
// samples run one period apart up to the newest stamp, the markers and the
// missing values sit where the plan says and nowhere else.
TEST(ArchiveImage, EverySlotIsWhereThePlanPutsIt)
{
    const int64_t newest = januarySeconds(zlsim::kArchiveNewest);
    for (int channels : {1, 2}) {
        const ControllerState s(channels, 1, "", "", 1);
        int releOn = 0, releOff = 0;
        for (int c = 0; c < channels; ++c) {
            SCOPED_TRACE(testing::Message() << channels << " channel(s), channel " << c + 1);
            const ArchivePlan p = zlsim::archivePlan(c, channels);
            const zl::TChannelKf& kf = s.ch[c].kf;
            const int64_t period = kf.ArcPeriod * 10;
            ASSERT_EQ(p.records, zl::archiveRecordCount(channels));
            ASSERT_EQ(p.samples + p.erasedCount, p.records);
            EXPECT_EQ(p.wrapped, c == 0);

            for (uint32_t slot = p.erasedFrom; slot < p.erasedFrom + p.erasedCount; ++slot) {
                const uint32_t off = zl::archiveRecordOffset(c, channels, slot);
                ASSERT_EQ(slice(s.archive, off), Bytes(32, 0xFF)) << "slot " << slot;
            }

            int64_t previous = 0;
            for (uint32_t k = 0; k < p.samples; ++k) {
                const uint32_t slot = (p.oldest + k) % p.records;
                SCOPED_TRACE(testing::Message() << "slot " << slot);
                const zl::TArchiveRecord r = recordAt(s.archive, c, channels, slot);
                const int64_t t = januarySeconds(r.Stamp);
                if (k > 0) {
                    ASSERT_EQ(t - previous, period);
                }
                previous = t;
                ASSERT_GE(r.Stamp.WeekDay, 1);
                ASSERT_LE(r.Stamp.WeekDay, 7);

                const uint32_t marker = slot == p.torn        ? 0xFFFFFFFFu
                                        : slot == p.badMarker ? 0x01001233u
                                                              : zl::TArchiveRecord::kMarker;
                ASSERT_EQ(r.Marker, marker);

                const bool tp2Gone = slot >= p.tp2MissingFrom && slot < p.tp2MissingFrom + p.tp2MissingCount;
                ASSERT_EQ(r.Tp2 == zl::kMissing, tp2Gone);
                ASSERT_EQ(r.TDir == zl::kMissing, slot == p.tdirMissing);
                for (int16_t v : {r.TRet, r.Tp1, r.TOut, r.TGraf, r.TSet, r.TReq})
                    ASSERT_NE(v, zl::kMissing);
                ASSERT_GE(r.TOut, -300);
                ASSERT_LE(r.TOut, 300);
                if (slot != p.tdirMissing) {
                    ASSERT_GE(r.TDir, 250);
                    ASSERT_LE(r.TDir, 950);
                    ASSERT_LT(r.TRet, r.TDir);
                }
                ASSERT_GE(r.TVozd, 1900);
                ASSERT_LE(r.TVozd, 2150);
                ASSERT_LE(r.Rele, 1);
                (r.Rele ? releOn : releOff)++;
            }
            EXPECT_EQ(januarySeconds(recordAt(s.archive, c, channels, p.newest).Stamp), newest);
            EXPECT_EQ(p.newest, (p.oldest + p.samples - 1) % p.records);
            if (p.wrapped) {
                // The newest records are not at the start: slot 0 is newer
                // than the area's last slot, and the newest sits mid-area.
                EXPECT_GT(p.newest, 0u);
                EXPECT_LT(p.newest, p.records - 1);
                EXPECT_GT(januarySeconds(recordAt(s.archive, c, channels, 0).Stamp),
                          januarySeconds(recordAt(s.archive, c, channels, p.records - 1).Stamp));
            } else {
                EXPECT_EQ(p.oldest, 0u);
            }

            // Four settings copies, the last one the coefficient set as it stands.
            for (uint32_t j = 0; j < zl::kArchiveSettingsCount; ++j) {
                SCOPED_TRACE(testing::Message() << "settings " << j + 1);
                zl::TArchiveSettings st;
                zl::decode(s.archive.data() + zl::archiveSettingsOffset(c, channels, j), st);
                EXPECT_EQ(st.Marker, zl::TArchiveSettings::kMarker);
                EXPECT_LT(januarySeconds(st.Stamp), newest);
                EXPECT_EQ(st.Mode, j == 0 ? 0 : kf.Mode);
                EXPECT_EQ(st.Kp, kf.Kp + 2 * (3 - static_cast<int>(j)));
                EXPECT_EQ(st.DeadTime, kf.DeadTime);
                EXPECT_EQ(st.Point2, kf.Point2);
            }
        }
        EXPECT_GT(releOn, 0);
        EXPECT_GT(releOff, 0);
    }
}

TEST(ArchiveImage, TheSeedMovesTheValuesButNotTheLayout)
{
    const ControllerState a(2, 1, "", "", 1, 1), b(2, 1, "", "", 99, 1), c(2, 1, "", "", 1, 2);
    EXPECT_EQ(a.archive, b.archive) << "the live values' seed plays no part";
    ASSERT_NE(a.archive, c.archive);
    size_t valuesDiffer = 0;
    for (uint32_t off = 0; off < zl::kArchiveSize; off += 32) {
        SCOPED_TRACE(off);
        // Stamps and markers stay; the measured values move.
        ASSERT_EQ(slice(a.archive, off, 7), slice(c.archive, off, 7));
        ASSERT_EQ(slice(a.archive, off + 28, 4), slice(c.archive, off + 28, 4));
        valuesDiffer += slice(a.archive, off + 7, 21) != slice(c.archive, off + 7, 21);
    }
    EXPECT_GT(valuesDiffer, 4000u);
}

TEST(ArchiveImage, BlockReadsAnswerAnyOffset)
{
    ControllerState s(1, 1, "", "", 1);
    const Bytes& image = s.archive;
    struct Case {
        const char* what;
        Bytes request;
        Reply reply;
    };
    const Case cases[] = {
        {"first block", {0, 0, 0, 0, 32}, slice(image, 0)},
        {"offset 4096", {0x00, 0x10, 0x00, 0x00, 0x20}, slice(image, 4096)},
        {"last block", {0xE0, 0x1F, 0x04, 0x00, 0x20}, slice(image, 270304)},
        {"odd offset and size", {0x05, 0x00, 0x00, 0x00, 7}, slice(image, 5, 7)},
        {"the largest size", {0x00, 0x01, 0x00, 0x00, 255}, slice(image, 256, 255)},
        {"cut at the end of the memory", {0xF0, 0x1F, 0x04, 0x00, 0x20}, slice(image, 270320, 16)},
        {"the memory's last byte", {0xFF, 0x1F, 0x04, 0x00, 0x20}, Bytes{0x51}},
        {"starting past the end", {0x00, 0x20, 0x04, 0x00, 0x20}, std::nullopt},
        {"far past the end", {0xFF, 0xFF, 0xFF, 0xFF, 0x20}, std::nullopt},
        {"no bytes asked", {0, 0, 0, 0, 0}, std::nullopt},
        {"size missing", {0, 0, 0, 0}, std::nullopt},
        {"a byte too many", {0, 0, 0, 0, 32, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.handle(30, c.request), c.reply);
    }
    EXPECT_EQ((*s.handle(30, {0xE0, 0x1F, 0x04, 0x00, 0x20}))[31], zl::TArchiveSettings::kMarker);
}

TEST(ArchiveImage, AnEraseBlanksOnlyThatChannelsArea)
{
    ControllerState s(2, 1, "", "", 1);
    const Bytes before = s.archive;
    const Bytes blank(zl::archiveAreaSize(2), 0xFF);
    const auto area = [&](int c) { return slice(s.archive, zl::archiveAreaOffset(c, 2), blank.size()); };

    EXPECT_EQ(s.handle(29, {1}), Reply(Bytes{0}));
    EXPECT_EQ(area(1), blank) << "data and settings records of channel 2";
    EXPECT_EQ(area(0), slice(before, 0, blank.size())) << "channel 1 untouched";
    EXPECT_EQ(s.handle(30, {0x00, 0x10, 0x02, 0x00, 0x20}), Reply(Bytes(32, 0xFF)));

    EXPECT_EQ(s.handle(29, {0}), Reply(Bytes{0}));
    EXPECT_EQ(s.archive, Bytes(zl::kArchiveSize, 0xFF));

    ControllerState one(1, 1, "", "", 1);
    const Bytes oneBefore = one.archive;
    EXPECT_EQ(one.handle(29, {1}), Reply(Bytes{1})) << "no channel 2";
    EXPECT_EQ(one.archive, oneBefore);
    EXPECT_EQ(one.handle(29, {0}), Reply(Bytes{0}));
    EXPECT_EQ(one.archive, Bytes(zl::kArchiveSize, 0xFF));

    // A fresh image comes back on request, as it was.
    s.buildArchive(1);
    EXPECT_EQ(s.archive, before);
}
