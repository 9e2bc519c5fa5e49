// Decoding through a host: every generation's host runs these cases.
#include "Driver.h"

#include <zephlane.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>

using namespace zlvlctest;

namespace {

// In 4:2:0 formats 34 rows give 17 chroma rows, so an odd plane height is covered too.
constexpr int kWidth = 48, kHeight = 34;

// A row with a null chroma needs a since value above every host's generation: the format test
// builds a string from chroma once a row counts as decodable.
struct Row {
    int32_t compressed;
    const char* fourcc;
    const char* chroma; // null: refused everywhere
    int32_t output;
    int since;          // first generation that decodes it
};

// Rows may share an output: 111 and 113 both compare as GBRP_16, and the grey 115 comes out in the
// same 4:2:2 layout as 108. A since of 99 marks the refused rows.
const Row kRows[] = {
    {101, "Z8RG", "RV32", ZEPHLANE_FORMAT_BGRX, 21},
    {102, "Z8RA", "RGBA", ZEPHLANE_FORMAT_RGBA, 21},
    {103, "Z8Y4", "I444", ZEPHLANE_FORMAT_I444, 21},
    {104, "Z8Y2", "YUY2", ZEPHLANE_FORMAT_YUY2, 21},
    {105, "Z8Y0", "YV12", ZEPHLANE_FORMAT_YV12, 21},
    {106, "Z8YA", "RGBA", ZEPHLANE_FORMAT_RGBA, 21},
    {107, "Z8G0", "GREY", ZEPHLANE_FORMAT_Y8, 21},
    {108, "Z0Y2", "I2AL", ZEPHLANE_FORMAT_YUV422P_10, 21},
    {109, "Z0RG", "GBAL", ZEPHLANE_FORMAT_GBRP_10, 22},
    {110, "Z0RA", nullptr, 0, 99},
    {111, "Z2RG", "GBFL", ZEPHLANE_FORMAT_GBRP_16, 22},
    {112, "Z2RA", nullptr, 0, 99},
    {113, "Z4RG", "GBFL", ZEPHLANE_FORMAT_GBRP_16, 22},
    {114, "Z4RA", nullptr, 0, 99},
    {115, "Z0G0", "I2AL", ZEPHLANE_FORMAT_YUV422P_10, 21},
    {118, "Z0Y4", "I4AL", ZEPHLANE_FORMAT_YUV444P_10, 21},
    {123, "Z0Y0", "I0AL", ZEPHLANE_FORMAT_YUV420P_10, 21},
};

// Encodes two frames per format on first use and keeps them. Map references survive later inserts,
// so a test can hold several streams. There is no lock, so fetch streams before starting threads.
// A failed encode stays cached and is not repeated.
const Stream& StreamOf(int32_t compressed)
{
    static std::map<int32_t, Stream> cache;
    auto it = cache.find(compressed);
    if (it == cache.end()) {
        it = cache.emplace(compressed, Stream{}).first;
        EXPECT_TRUE(MakeStream(compressed, kWidth, kHeight, 2, it->second)) << compressed;
    }
    return it->second;
}

class Decode : public ::testing::Test {
protected:
    void SetUp() override { d = MakeDriver(); }
    void TearDown() override
    {
        // Closing comes before the count, since a decoder may hold a block until then.
        d->Close();
        EXPECT_EQ(d->blocksGiven, d->blocksReleased) << "every block is given back";
    }
    // The default rate of 25/1 makes one frame last 40000 microseconds, the step that the date
    // checks use.
    bool OpenWithHeader(const Stream& s, unsigned rate = 25, unsigned base = 1)
    {
        OpenArgs a;
        a.fourcc = FourCC("ZPLN");
        a.extra = s.header;
        a.width = unsigned(s.width);
        a.height = unsigned(s.height);
        a.rate = rate;
        a.base = base;
        return d->Open(a);
    }
    // picture indexes what the host received, frame what was encoded; they differ once blocks are
    // dropped. A failed ASSERT leaves only this helper, and the calling test runs on.
    void ExpectExact(size_t picture, const Stream& s, size_t frame, int32_t output)
    {
        ASSERT_LT(picture, d->pictures.size());
        RefPlanes ref;
        ASSERT_TRUE(RefDecode(s, frame, output, ref));
        EXPECT_EQ(ComparePicture(d->pictures[picture], ref), "");
    }
    std::unique_ptr<Driver> d;
};

// Every row of the chroma table, with the header in the extra data and in
// the first block; the container's size is wrong or missing, pictures take
// the header's.
TEST_F(Decode, EveryFormatBitExactFromExtraDataAndFirstBlock)
{
    const int gen = d->Generation();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.fourcc);
        const Stream& s = StreamOf(row.compressed);
        ASSERT_FALSE(s.frames.empty());
        for (bool inExtra : {true, false}) {
            SCOPED_TRACE(inExtra ? "extra data" : "first block");
            OpenArgs a;
            // With extra data the row's own code is used. Without it the generic ZPLN says nothing
            // about the format, which then has to come from the first block.
            a.fourcc = FourCC(inExtra ? row.fourcc : "ZPLN");
            if (inExtra)
                a.extra = s.header;
            a.width = inExtra ? 320 : 0;
            a.height = inExtra ? 200 : 0;
            bool decodes = gen >= row.since;
            bool opened = d->Open(a);
            // With the header at hand an unsupported format is refused at open. Without it the
            // open must succeed, and the blocks are dropped instead, as checked further down.
            if (inExtra && !decodes) {
                EXPECT_FALSE(opened);
                continue;
            }
            ASSERT_TRUE(opened);
            // Before the first block no output format is known, hence the four question marks.
            EXPECT_EQ(FourCCText(d->OutCodec()), inExtra ? row.chroma : std::string(4, '?'));
            d->Decode(s.frames[0], 1000);
            // Timestamp 0 means none, so this picture's date is counted on from the first: 1000 +
            // 40000 = 41000.
            d->Decode(s.frames[1], 0);
            if (!decodes) {
                EXPECT_TRUE(d->pictures.empty());
                d->Close();
                continue;
            }
            ASSERT_EQ(d->pictures.size(), 2u);
            EXPECT_EQ(FourCCText(d->OutCodec()), row.chroma);
            EXPECT_EQ(d->OutWidth(), unsigned(kWidth));
            EXPECT_EQ(d->OutHeight(), unsigned(kHeight));
            for (size_t i = 0; i < 2; ++i) {
                const Picture& p = d->pictures[i];
                EXPECT_EQ(FourCCText(p.chroma), row.chroma);
                EXPECT_EQ(p.width, unsigned(kWidth));
                EXPECT_EQ(p.height, unsigned(kHeight));
                EXPECT_TRUE(p.progressive);
                EXPECT_EQ(p.date, 1000 + int64_t(i) * 40000);
                ExpectExact(i, s, i, row.output);
            }
            d->Close();
        }
    }
}

TEST_F(Decode, RefusesOtherCodecsAndUnusableExtraData)
{
    const Stream& s = StreamOf(101);
    Bytes broken = s.header;
    broken[0] = 'X';
    // Cuts the header off after 20 bytes. The last case below is the opposite: 32 bytes long, but
    // without the magic.
    Bytes shortHeader(s.header.begin(), s.header.begin() + 20);
    struct Case {
        const char* fourcc;
        Bytes extra;
    } cases[] = {{"H264", {}}, {"H264", s.header}, {"zpln", s.header}, {"Z8RG", broken},
                 {"Z8RG", shortHeader}, {"Z8RG", Bytes(32, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourcc);
        OpenArgs a;
        a.fourcc = FourCC(c.fourcc);
        a.extra = c.extra;
        EXPECT_FALSE(d->Open(a));
    }
}

TEST_F(Decode, DatesAdvanceByOneFrameDuration)
{
    const Stream& s = StreamOf(107);
    ASSERT_TRUE(OpenWithHeader(s, 30000, 1001));
    for (int i = 0; i < 5; ++i)
        d->Decode(s.frames[i % 2], i == 0 ? 5000 : 0);
    ASSERT_EQ(d->pictures.size(), 5u);
    for (int64_t i = 0; i < 5; ++i)
        EXPECT_EQ(d->pictures[size_t(i)].date, 5000 + i * 1001 * 1000000 / 30000);
}

// A zero frame rate has no frame duration: pictures keep the blocks' own
// timestamps, the last one for blocks without.
TEST_F(Decode, ZeroFrameRateKeepsBlockTimestamps)
{
    const Stream& s = StreamOf(101);
    // Either half of the rate being zero must count as no duration, so each is tried alone and
    // then both together.
    for (auto [rate, base] : {std::pair{0u, 1u}, std::pair{25u, 0u}, std::pair{0u, 0u}}) {
        ASSERT_TRUE(OpenWithHeader(s, rate, base));
        d->Decode(s.frames[0], 100);
        // Without a presentation timestamp the decoding one, 300, is used; the next block has
        // neither and repeats it.
        d->Decode(s.frames[1], 0, 300);
        d->Decode(s.frames[0], 0);
        ASSERT_EQ(d->pictures.size(), 3u);
        EXPECT_EQ(d->pictures[0].date, 100);
        EXPECT_EQ(d->pictures[1].date, 300);
        EXPECT_EQ(d->pictures[2].date, 300);
        ExpectExact(2, s, 0, ZEPHLANE_FORMAT_BGRX);
        d->Close();
    }
}

TEST_F(Decode, MissingTimestampsFlushesAndCorruptedBlocks)
{
    const Stream& s = StreamOf(103);
    ASSERT_TRUE(OpenWithHeader(s));
    // A drain before any block must produce nothing and leave the decoder usable.
    d->DecodeNothing();
    d->Decode(s.frames[0], 0); // no time base yet
    EXPECT_TRUE(d->pictures.empty());
    d->Decode(s.frames[0], 0, 2000); // decoding timestamp only
    // Counts on from the decoding timestamp: 2000 + 40000 = 42000.
    d->Decode(s.frames[1], 0);
    ASSERT_EQ(d->pictures.size(), 2u);
    EXPECT_EQ(d->pictures[0].date, 2000);
    EXPECT_EQ(d->pictures[1].date, 42000);
    ExpectExact(1, s, 1, ZEPHLANE_FORMAT_I444);

    d->Decode(s.frames[0], 90000, 0, true); // flagged corrupted: dropped
    EXPECT_EQ(d->pictures.size(), 2u);
    // Has no timestamp, so the result shows whether the date outlived the corrupted block. The
    // branches below give each generation's answer.
    d->Decode(s.frames[0], 0);
    if (d->Generation() >= 30) {
        EXPECT_EQ(d->pictures.size(), 2u) << "a corrupted block resets the date";
        d->Decode(s.frames[0], 7000);
        d->Decode(s.frames[1], 0);
        ASSERT_EQ(d->pictures.size(), 4u);
        // The block at 7000 set a new base, and one frame of 40000 later is 47000.
        EXPECT_EQ(d->pictures[3].date, 47000);
        d->Flush();
        d->Decode(s.frames[0], 0);
        EXPECT_EQ(d->pictures.size(), 4u) << "no time base after a flush";
        d->Decode(s.frames[0], 0, 9000);
        ASSERT_EQ(d->pictures.size(), 5u);
        EXPECT_EQ(d->pictures[4].date, 9000);
    } else {
        ASSERT_EQ(d->pictures.size(), 3u) << "2.x keeps the date over a corrupted block";
        // 42000 + 40000: the dropped block did not advance the date either.
        EXPECT_EQ(d->pictures[2].date, 82000);
    }
}

TEST_F(Decode, HostWithoutPictureOrFormatDropsTheBlock)
{
    const Stream& s = StreamOf(104);
    ASSERT_TRUE(OpenWithHeader(s));
    d->refusePictures = true;
    d->Decode(s.frames[0], 1000);
    d->refusePictures = false;
    // Only hosts from generation 30 on are asked to refuse a format.
    if (d->Generation() >= 30) {
        d->refuseFormat = true;
        d->Decode(s.frames[0], 0);
        d->refuseFormat = false;
    }
    EXPECT_TRUE(d->pictures.empty());
    // Neither refusal may leave the decoder stuck: the next ordinary block has to decode exactly.
    d->Decode(s.frames[1], 5000);
    ASSERT_EQ(d->pictures.size(), 1u);
    ExpectExact(0, s, 1, ZEPHLANE_FORMAT_YUY2);
}

// First blocks that cannot serve as the header are dropped; the next block
// is tried again.
TEST_F(Decode, FirstBlockWithoutUsableHeader)
{
    const Stream& s = StreamOf(105);
    const Stream& z0ra = StreamOf(110);
    // Seven bytes end inside the length field, which fills bytes 4 to 7 after the four magic
    // bytes.
    Bytes seven(s.frames[0].begin(), s.frames[0].begin() + 7);
    Bytes huge = s.frames[0];
    // Little-endian 0x7FFFFFF0: adding 16 or more to it overflows a signed 32-bit integer.
    huge[4] = 0xF0, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x7F;
    Bytes beyond(s.frames[0].begin(), s.frames[0].begin() + 40);
    // Claims 41 header bytes in a block of 40, one past the end.
    beyond[4] = 41, beyond[5] = beyond[6] = beyond[7] = 0;
    Bytes small = s.frames[0];
    // A length of 8 covers just the magic and the length field itself.
    small[4] = 8, small[5] = small[6] = small[7] = 0;
    Bytes magic = s.frames[0];
    magic[3] = 'M';
    // The last entry is a well-formed frame, but its format has no output chroma on any host.
    const Bytes* bad[] = {&seven, &huge, &beyond, &small, &magic, &z0ra.frames[0]};
    OpenArgs a;
    a.fourcc = FourCC("Z8Y0");
    ASSERT_TRUE(d->Open(a));
    for (const Bytes* b : bad)
        d->Decode(*b, 1000);
    EXPECT_TRUE(d->pictures.empty());
    // Decodes only if none of the rejected blocks was kept as the header.
    d->Decode(s.frames[1], 2000);
    ASSERT_EQ(d->pictures.size(), 1u);
    ExpectExact(0, s, 1, ZEPHLANE_FORMAT_YV12);
    // the header stays: a frame of another stream fails and is dropped
    d->Decode(z0ra.frames[0], 3000);
    d->Decode(StreamOf(101).frames[0], 3000);
    d->Decode(s.frames[0], 4000);
    ASSERT_EQ(d->pictures.size(), 2u);
    ExpectExact(1, s, 0, ZEPHLANE_FORMAT_YV12);
}

// Truncated blocks are dropped; damaged and random blocks never crash, and
// the next good block decodes.
TEST_F(Decode, TruncatedDamagedAndRandomBlocks)
{
    const Stream& s = StreamOf(102);
    ASSERT_TRUE(OpenWithHeader(s));
    const Bytes& good = s.frames[1];
    const size_t n = s.frames[0].size();
    // The cuts fall around the 8 bytes of magic and length, around the 32-byte header copy, and
    // inside the compressed data.
    size_t cuts[] = {0, 1, 7, 8, 31, 32, 33, 64, n / 2, n * 3 / 4};
    size_t expected = 0;
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        d->Decode(Bytes(s.frames[0].begin(), s.frames[0].begin() + ptrdiff_t(cut)), 1000);
        EXPECT_EQ(d->pictures.size(), expected);
        d->Decode(good, 1000);
        // Only the good block may add a picture, so expected grows by one per cut.
        ASSERT_EQ(d->pictures.size(), ++expected);
        ExpectExact(expected - 1, s, 1, ZEPHLANE_FORMAT_RGBA);
    }
    // A fixed seed repeats the same blocks in every run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    for (int i = 0; i < 300; ++i) {
        Bytes b = s.frames[0];
        switch (i % 3) {
        case 0: // flipped bits
            for (int k = 0; k < 1 + i % 5; ++k)
                b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1: // random bytes behind the header copy
            // Keeps the first 32 bytes and picks a length from 32 to 31 + 2n, so the block can
            // also be longer than the real frame.
            b.resize(32 + rng() % (2 * n));
            for (size_t k = 32; k < b.size(); ++k)
                b[k] = uint8_t(rng());
            break;
        default: // random bytes at a random place and length
            b.resize(1 + rng() % n);
            for (int k = 0; k < 16; ++k)
                b[rng() % b.size()] = uint8_t(rng());
            break;
        }
        d->Decode(b, 1000);
        // Counted after the damaged block, because that one may or may not give a picture; only
        // the good block has to add exactly one.
        size_t before = d->pictures.size();
        d->Decode(good, 1000);
        ASSERT_EQ(d->pictures.size(), before + 1);
        d->pictures.clear();
    }
    d->pictures.clear();
    d->Decode(good, 1000);
    // The loop checks counts only; this compares pixels after all 300 damaged blocks.
    ExpectExact(0, s, 1, ZEPHLANE_FORMAT_RGBA);
}

// Streams without extra data, fed random first blocks.
TEST_F(Decode, RandomFirstBlocks)
{
    const Stream& s = StreamOf(101);
    std::mt19937 rng(99);
    OpenArgs a;
    a.fourcc = FourCC("ZPLN");
    ASSERT_TRUE(d->Open(a));
    for (int i = 0; i < 200; ++i) {
        Bytes b(rng() % 96);
        for (uint8_t& v : b)
            v = uint8_t(rng());
        // Every other round, if the block has at least 8 bytes, it gets the real magic and a
        // length of 0 to 99. Blocks hold at most 95 bytes, so some lengths reach past the end and
        // others fit, which takes the parser beyond its magic check.
        if (b.size() >= 8 && i % 2 == 0) {
            std::copy(s.header.begin(), s.header.begin() + 4, b.begin());
            b[4] = uint8_t(rng() % 100), b[5] = b[6] = b[7] = 0;
        }
        d->Decode(b, 1000);
    }
    EXPECT_TRUE(d->pictures.empty());
    // Succeeds only if no random block was taken for the header.
    d->Decode(s.frames[0], 1000);
    ASSERT_EQ(d->pictures.size(), 1u);
    ExpectExact(0, s, 0, ZEPHLANE_FORMAT_BGRX);
}

// Each decoder has a core handle of its own: two decoders on two threads
// at once, as a player runs two streams.
TEST(DecodeThreads, TwoDecodersAtOnce)
{
    // Each thread writes only its own Job, and the main thread reads fault after the joins, so no
    // lock is needed.
    struct Job {
        const Stream* stream;
        int32_t output;
        std::vector<RefPlanes> refs;
        std::string fault;
    } jobs[] = {{&StreamOf(105), ZEPHLANE_FORMAT_YV12, {}, {}}, {&StreamOf(118), ZEPHLANE_FORMAT_YUV444P_10, {}, {}}};
    // The references are decoded before the threads start, which leaves the threads only their own
    // decoders to run.
    for (Job& j : jobs)
        for (size_t f = 0; f < 2; ++f) {
            j.refs.emplace_back();
            ASSERT_TRUE(RefDecode(*j.stream, f, j.output, j.refs.back()));
        }
    auto run = [](Job* j) {
        std::unique_ptr<Driver> d = MakeDriver();
        OpenArgs a;
        a.fourcc = FourCC("ZPLN");
        a.extra = j->stream->header;
        if (!d->Open(a)) {
            j->fault = "refused";
            return;
        }
        // Only the first block carries a timestamp; the other eleven rely on dates counted on from
        // it.
        for (int i = 0; i < 12; ++i)
            d->Decode(j->stream->frames[size_t(i % 2)], i == 0 ? 1000 : 0);
        if (d->pictures.size() != 12)
            j->fault = std::to_string(d->pictures.size()) + " pictures";
        // Stops at the first difference, and does not compare at all when the picture count is
        // already wrong.
        for (size_t i = 0; i < d->pictures.size() && j->fault.empty(); ++i)
            j->fault = ComparePicture(d->pictures[i], j->refs[i % 2]);
        d->Close();
    };
    std::thread first(run, &jobs[0]), second(run, &jobs[1]);
    first.join();
    second.join();
    for (const Job& j : jobs)
        EXPECT_EQ(j.fault, "");
}

} // namespace
