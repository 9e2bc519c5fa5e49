/*
 * Round-trips the table of sample AVI files through disk. Each sample is written to a temporary
 * folder, walked as raw RIFF bytes, then parsed by AviReader through the same open file. The
 * reader's OpenDML entries supply position and size for each frame, and its format extra bytes set
 * up the codec. The encoded frames returned by the sample writer and the SamplePixel formula are
 * the two references.
 */
#include <gtest/gtest.h>

#include "AviReader.h"
#include "RiffWalk.h"
#include "TempFolder.h"
#include "ZephlaneCodec.h"
#include "tools/AviSamples.h"

namespace {

// The sample files: sound structure, read back through both indexes, and
// every frame decoded bit-exactly to the picture it was made from.
TEST(AviSamples, WalkReadBackAndDecode) {
    zltest::TempFolder dir;
    for (const zltest::AviSample& s : zltest::kAviSamples) {
        SCOPED_TRACE(s.name);
        std::vector<std::vector<uint8_t>> frames;
        ASSERT_EQ(zltest::WriteAviSample(s, dir.path().string(), &frames), "");
        fileio::NativeFile file;
        ASSERT_TRUE(file.open((dir.path() / s.name).string(), fileio::kOpenRead));
        std::vector<uint8_t> bytes(size_t(file.size()));
        ASSERT_EQ(file.read(bytes.data(), uint32_t(bytes.size())), bytes.size());
        std::string error;
        auto walked = zltest::WalkAll(bytes, &error);
        ASSERT_EQ(error, "");
        size_t riffs = 0;
        for (const auto& c : walked)
            riffs += c.depth == 0;
        EXPECT_EQ(riffs, s.segments ? 3u : 1u);

        // Reading the whole file left the position at its end, so it goes back to the start before
        // parsing.
        ASSERT_TRUE(file.seek(0));
        AviReader reader;
        ASSERT_TRUE(reader.parse(file, false));
        EXPECT_EQ(reader.messages(), "");
        ASSERT_EQ(reader.streamCount(), s.channels ? 2u : 1u);
        const AviStream& v = reader.stream(0);
        EXPECT_TRUE(v.useOpenDmlIndex);
        ASSERT_EQ(v.openDmlIndex.size(), size_t(zltest::kSampleFrames));
        // idx1 covers just the first RIFF, so it is shorter than the OpenDML index exactly when
        // the sample is segmented.
        EXPECT_EQ(v.idx1Index.size() < v.openDmlIndex.size(), s.segments);

        std::vector<uint8_t> header = v.formatExtra();
        ASSERT_EQ(header.size(), 32u);
        ZephlaneCodec codec;
        ZephlaneFrameType output{0, 0, ZEPHLANE_FORMAT_BGRX};
        codec.decompressBegin(header.data(), int32_t(header.size()), &output);
        ASSERT_EQ(output.width, zltest::kSampleWidth);
        // The null base makes this a sizing call; the second call, with the real buffer, yields
        // the planes to decode into.
        ZephlanePlanes sizes = codec.initPlanesCommon(&output, nullptr);
        std::vector<uint8_t> pixels(size_t(sizes.plane[0].size) + 64);
        // Rounds up to a 32-byte boundary. That skips at most 31 bytes, which the 64 spare ones
        // cover.
        auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pixels.data()) + 31) & ~uintptr_t(31));
        ZephlanePlanes planes = codec.initPlanesCommon(&output, base);
        std::vector<uint8_t> chunk;
        for (int f = 0; f < zltest::kSampleFrames; ++f) {
            const AviFrameEntry& e = v.openDmlIndex[size_t(f)];
            ASSERT_EQ(e.size, frames[size_t(f)].size());
            chunk.resize(e.size);
            ASSERT_TRUE(file.seek(e.position));
            ASSERT_EQ(file.read(chunk.data(), e.size), e.size);
            ASSERT_EQ(chunk, frames[size_t(f)]);
            codec.decompress(chunk.data(), int32_t(chunk.size()), &planes);
            // Rows are stride bytes apart and pixels four bytes; the fourth byte is not compared.
            for (int y = 0; y < zltest::kSampleHeight; ++y)
                for (int x = 0; x < zltest::kSampleWidth; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(base[size_t(y) * size_t(planes.plane[0].stride) + size_t(x) * 4 + size_t(c)],
                                  zltest::SamplePixel(f, x, y, c))
                            << f << " " << x << " " << y;
        }
        codec.decompressEnd();
    }
}

} // namespace
