/*
 * Opens and closes component instances through their dispatch functions, builds test pictures, and
 * makes streams and reference decodes with the core itself. OpenCore and CloseCore bracket each
 * use of the core here, and PlanesOf lends the core a Picture's bytes without copying. The fixture
 * resets the fake host, installs its resources and notes the library's reference count. TearDown
 * closes the kept instances first, then expects the live counts at zero and the reference count
 * back at the noted value.
 */
#include "QtTestHost.h"

#include <algorithm>

namespace qttest {

namespace {

Instance Open(Dispatch d, OSType type, OSType subtype) {
    Instance i;
    i.c = FakeNewComponent(type, subtype);
    i.d = d;
    // The result is stored, not checked, so that a test can examine a refused open.
    i.openResult = Invoke(d, i.c, kComponentOpenSelect, i.c);
    return i;
}

// Pair each call with CloseCore, which also balances the library init. An id of 0 or more leaves
// one family on: 108 counts as high, so the 8-bit formats go off; 101 turns the high-bit-depth
// ones off.
int32_t OpenCore(int32_t compressedId) {
    int32_t h = 0;
    zephlane_library_init();
    zephlane_open(&h);
    if (compressedId < 0)
        return h; // both families
    const bool high = (compressedId >= 108 && compressedId <= 115) || compressedId == 118 || compressedId == 123;
    zephlane_set_param_value(h, high ? ZEPHLANE_PARAM_ENABLE_8BIT_FORMATS : ZEPHLANE_PARAM_ENABLE_HIGH_BIT_DEPTH_FORMATS,
                             0);
    return h;
}

void CloseCore(int32_t h) {
    zephlane_close(h);
    zephlane_library_close();
}

ZephlanePlanes PlanesOf(Picture& p) {
    ZephlanePlanes planes{};
    // Points into p.bytes, so the planes hold only until that vector is resized or destroyed.
    planes.plane[0] = {p.bytes.data(), p.rowBytes, int32_t(p.bytes.size())};
    return planes;
}

} // namespace

Instance OpenDecoder(OSType subtype) {
    return Open(QtZephlaneDecoderComponentDispatch, kDecoderType, subtype);
}

Instance OpenEncoder(OSType subtype) {
    return Open(QtZephlaneEncoderComponentDispatch, kEncoderType, subtype);
}

void Close(Instance& i) {
    if (!i.c)
        return;
    // The selector goes out before the dispose because Invoke looks up the component's storage.
    // Clearing c afterwards makes a second Close of the same Instance do nothing.
    EXPECT_EQ(i(kComponentCloseSelect, i.c), noErr);
    FakeDisposeComponent(i.c);
    i.c = nullptr;
}

Picture BlankPicture(int32_t format, int32_t w, int32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.format = format;
    ZephlaneFrameType t{w, h, format};
    ZephlanePlanes planes{};
    const int32_t core = OpenCore(-1);
    // The core supplies stride and size, so row padding follows its rules and not a formula
    // repeated here.
    EXPECT_EQ(zephlane_init_planes_common(core, &t, &planes, nullptr), ZEPHLANE_OK);
    CloseCore(core);
    EXPECT_EQ(planes.plane[1].size, 0); // one packed plane
    p.rowBytes = planes.plane[0].stride;
    p.bytes.assign(size_t(planes.plane[0].size), 0);
    return p;
}

// Smooth content with a little noise, so blocks code to Huffman.
Picture MakePicture(int32_t format, int32_t w, int32_t h, uint32_t seed) {
    Picture p = BlankPicture(format, w, h);
    uint32_t r = seed * 2654435761u + 1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < p.rowBytes; ++x) {
            r = r * 1664525u + 1013904223u;
            // The waves stay within 0 to 200 and r >> 29 adds 0 to 7, so the sum is at most 207
            // and never wraps a byte.
            p.bytes[size_t(y) * size_t(p.rowBytes) + size_t(x)] =
                uint8_t(int(100 + 60 * std::sin(x * 0.07 + seed) + 40 * std::cos(y * 0.05)) + int(r >> 29));
        }
    return p;
}

CoreStream CoreEncode(const std::vector<const Picture*>& pictures, int32_t compressedId) {
    CoreStream s;
    const int32_t h = OpenCore(compressedId);
    // The list must not be empty; its first picture sets size and format for the whole stream.
    const Picture& first = *pictures.front();
    ZephlaneFrameType in{first.width, first.height, first.format};
    ZephlaneFrameType comp{first.width, first.height, compressedId};
    const void* header = nullptr;
    int32_t hs = 0, ms = 0;
    EXPECT_EQ(zephlane_compress_begin(h, &in, &comp, &header, &hs, &ms), ZEPHLANE_OK);
    if (header)
        s.header.assign(static_cast<const uint8_t*>(header), static_cast<const uint8_t*>(header) + hs);
    for (const Picture* p : pictures) {
        Picture copy = *p;
        ZephlanePlanes planes = PlanesOf(copy);
        std::vector<uint8_t> out(size_t(ms > 0 ? ms : 0));
        int32_t size = 0;
        EXPECT_EQ(zephlane_compress(h, &planes, out.data(), &size), ZEPHLANE_OK);
        out.resize(size_t(size));
        s.frames.push_back(std::move(out));
    }
    CloseCore(h);
    return s;
}

Picture CoreDecode(const std::vector<uint8_t>& header, const std::vector<uint8_t>& frame, int32_t format) {
    const int32_t h = OpenCore(-1);
    ZephlaneFrameType comp{}, out{0, 0, format};
    EXPECT_EQ(zephlane_decompress_query(h, header.data(), int32_t(header.size()), &out, &comp), ZEPHLANE_OK);
    // The size comes from the stream header through the query. BlankPicture opens and closes a
    // core handle of its own while h is open, so library init has to nest.
    Picture p = BlankPicture(format, comp.width, comp.height);
    ZephlanePlanes planes = PlanesOf(p);
    EXPECT_EQ(zephlane_decompress_begin(h, header.data(), int32_t(header.size()), &out, nullptr), ZEPHLANE_OK);
    EXPECT_EQ(zephlane_decompress(h, frame.data(), int32_t(frame.size()), &planes), ZEPHLANE_OK);
    CloseCore(h);
    return p;
}

void QtFixture::SetUp() {
    FakeHostReset();
    std::vector<uint8_t> cdci(72);
    for (size_t i = 0; i < cdci.size(); ++i)
        cdci[i] = uint8_t(i + 1);
    FakeHost().resources[{QtFourCC("cdci"), 1}] = cdci;
    SetCpix(DefaultCpix());
    // Taken last, as the baseline that TearDown compares with.
    refsBefore = zephlane_library_ref_count();
}

void QtFixture::TearDown() {
    for (Instance& i : opened)
        Close(i);
    EXPECT_EQ(FakeLiveHandles(), 0);
    EXPECT_EQ(FakeCFLiveObjects(), 0);
    EXPECT_EQ(FakeHost().baseOpen, 0);
    EXPECT_EQ(FakeHost().encodedFramesLive, 0);
    EXPECT_EQ(zephlane_library_ref_count(), refsBefore);
}

std::vector<OSType> DefaultCpix() {
    return {QtFourCC("BGRA"), QtFourCC("24BG"), 24, 32, QtFourCC("2vuy")};
}

void SetCpix(const std::vector<OSType>& list) {
    std::vector<uint8_t> bytes(list.size() * 4);
    // Entries are stored in the machine's own byte order, four bytes each: the five default ones
    // make 20 bytes.
    std::memcpy(bytes.data(), list.data(), bytes.size());
    FakeHost().resources[{QtFourCC("cpix"), 1}] = bytes;
}

std::vector<uint8_t> Glbl(const std::vector<uint8_t>& header) {
    return header;
}

std::vector<uint8_t> Strf(const std::vector<uint8_t>& header) {
    std::vector<uint8_t> s(40 + header.size(), 0);
    // Bytes 0 to 3 hold 40 in little-endian order, the length of the block in front of the header.
    s[0] = 40;
    std::copy(header.begin(), header.end(), s.begin() + 40);
    return s;
}

} // namespace qttest
