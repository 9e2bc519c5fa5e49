// Decompressor: Preflight's pixel types, and frames decoded in bands.
#include "QtTestHost.h"

using namespace qttest;

namespace {

// Drives a decoder component through numbered calls, as a QuickTime host would, and compares its
// answers and pixels with the core's own decode. RunPreflight (0x200) hands over the image
// description that carries the stream header; the frame tests make that call before DecodeBand
// passes frames to 0x202 and, if that succeeds, to 0x203. The test owns the description and
// disposes of it after the last call that uses it. Some tests open an instance for each row,
// others reuse one, so that state left by one case would show in the next.
struct Preflighted {
    ComponentResult answer;
    std::vector<OSType> wanted;
    CodecCapabilities cap;
};

// Copies the zero-terminated list behind the handle into wanted, without the terminator. After a
// failure or with a null handle wanted stays empty, so a test must look at answer to tell a
// refusal from an empty list.
Preflighted RunPreflight(const Instance& d, ImageDescriptionHandle desc) {
    Preflighted out{};
    CodecDecompressParams p{};
    p.imageDescription = desc;
    // out.cap starts zeroed and is filled through this pointer during the call, so a zero read
    // later may be a value left alone as well as one written.
    p.capabilities = &out.cap;
    out.answer = d(0x200, &p);
    if (out.answer == noErr && p.wantedDestinationPixelTypes)
        for (const OSType* t = *p.wantedDestinationPixelTypes; *t; ++t)
            out.wanted.push_back(*t);
    return out;
}

// Stores the stream header in one extension only: wrapped by Strf when ext is 'strf', raw under
// 'glbl' for any other value, the default 0 included. The caller disposes of the handle.
ImageDescriptionHandle Description(const CoreStream& s, int16_t w, int16_t h, int16_t depth, OSType ext = 0) {
    ImageDescriptionHandle desc = FakeNewImageDescription(w, h, depth);
    if (ext == QtFourCC("strf"))
        FakeAddExtension(desc, ext, Strf(s.header));
    else
        FakeAddExtension(desc, QtFourCC("glbl"), s.header);
    return desc;
}

// draw keeps its initial 0, which equals noErr, when BeginBand refuses the frame. A caller that
// must know whether pixels were written has to look at begin or at the destination too.
struct DecodedFrame {
    ComponentResult begin = 0, draw = 0;
    uint8_t frameType = 0;
};

// One frame through BeginBand and DrawBand into a destination of the pixel format.
DecodedFrame DecodeBand(const Instance& d, ImageDescriptionHandle desc, const std::vector<uint8_t>& frame,
                        OSType pixelFormat, Picture& dst, ICMDataProcPtr dataProc = nullptr, intptr_t refCon = 0) {
    // The decoder's private record for one frame. Its 28 bytes are the decompressRecordSize that
    // InitializeStatesCapabilities expects, and it must live through both calls, since drp points
    // to it in each.
    alignas(8) uint8_t record[28] = {};
    CodecDecompressParams p{};
    p.imageDescription = desc;
    p.bufferSize = int32_t(frame.size());
    // Values up to 32 are depths, larger ones four-character codes. 24 becomes pixelFormat 0 with
    // pixelSize 24, while 'BGRA' becomes its own code with pixelSize 32.
    p.dstPixMap.pixelFormat = pixelFormat > 32 ? pixelFormat : 0;
    p.dstPixMap.pixelSize = int16_t(pixelFormat > 32 ? 32 : pixelFormat);
    p.dstPixMap.baseAddr = reinterpret_cast<Ptr>(dst.bytes.data());
    p.dstPixMap.rowBytes = int16_t(dst.rowBytes | 0x8000); // a flag bit, as the host sets it
    ImageSubCodecDecompressRecord drp{};
    drp.baseAddr = reinterpret_cast<Ptr>(dst.bytes.data());
    // Here the row bytes go in without the flag bit that dstPixMap carries.
    drp.rowBytes = dst.rowBytes;
    // With a data procedure codecData is null, so the decoder can get the frame only by calling
    // the procedure.
    drp.codecData = dataProc ? nullptr : reinterpret_cast<Ptr>(const_cast<uint8_t*>(frame.data()));
    drp.dataProcRecord = {dataProc, refCon};
    drp.userDecompressRecord = record;
    (*desc)->dataSize = int32_t(frame.size());
    DecodedFrame out;
    // BeginBand sees the destination's pixel format, so an unsupported one is refused here and
    // DrawBand is not called.
    out.begin = d(0x202, &p, &drp, 0);
    out.frameType = drp.frameType;
    if (out.begin == noErr)
        out.draw = d(0x203, &drp);
    return out;
}

class QtDecoder : public QtFixture {};

// The lists are compared as vectors, so order counts as well as content. Entries 24 and 32 are
// depths, the others four-character codes. The 4:4:4 row has no 2vuy, UYVY or yuvs, unlike the
// 4:2:0 and gray rows.
TEST_F(QtDecoder, PreflightWantedPixelTypes) {
    const OSType BGRA = QtFourCC("BGRA"), _2vuy = QtFourCC("2vuy"), UYVY = QtFourCC("UYVY"),
                 yuvs = QtFourCC("yuvs"), _24BG = QtFourCC("24BG"), RGBA = QtFourCC("RGBA"),
                 ABGR = QtFourCC("ABGR"), v308 = QtFourCC("v308"), v408 = QtFourCC("v408");
    // preferred outputs, the native output, then every other output the core
    // decodes the stream to, in id order
    struct Row {
        const char* subtype;
        int32_t compressedId;
        std::vector<OSType> wanted;
    } rows[] = {
        {"Z8RG", ZEPHLANE_FORMAT_COMP_RGB, {32, BGRA, _24BG, RGBA, ABGR, 24}},
        {"Z8Y0", ZEPHLANE_FORMAT_COMP_YUV420, {_2vuy, UYVY, BGRA, _24BG, yuvs, 32, RGBA, ABGR, 24, v308, v408}},
        {"Z8G0", ZEPHLANE_FORMAT_COMP_YUV400, {_2vuy, UYVY, BGRA, _24BG, yuvs, 32, RGBA, ABGR, 24, v308, v408}},
        {"Z8Y4", ZEPHLANE_FORMAT_COMP_YUV444, {BGRA, _24BG, 32, RGBA, ABGR, 24, v308, v408}},
    };
    // One RGB picture serves all four compressed ids; only the headers of the resulting streams
    // are used, as no frame is decoded here.
    const Picture pic = MakePicture(ZEPHLANE_FORMAT_BGRX, 64, 32, 3);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subtype);
        Instance d = OpenDecoder(Subtype(r.subtype));
        const CoreStream s = CoreEncode({&pic}, r.compressedId);
        ImageDescriptionHandle desc = Description(s, 64, 32, 24);
        const Preflighted pf = RunPreflight(d, desc);
        EXPECT_EQ(pf.answer, noErr);
        EXPECT_EQ(pf.wanted, r.wanted);
        // All three bits of the mask must be set; other flags may be set as well.
        EXPECT_EQ(pf.cap.flags & 0x412000, 0x412000);
        EXPECT_EQ(pf.cap.wantedPixelSize, 0);
        // Band height and increment equal the picture's height of 32, so one band covers the whole
        // frame.
        EXPECT_EQ(pf.cap.bandMin, 32);
        EXPECT_EQ(pf.cap.bandInc, 32);
        FakeDisposeImageDescription(desc);
        Close(d);
    }
}

// A 'strf' that is present decides alone: when it is too short, a good 'glbl' beside it does not
// help. The stream header starts at byte 40 of 'strf', so 72 bytes hold 32 of it, 60 hold 20, 40
// hold none and 39 do not even reach it.
TEST_F(QtDecoder, PreflightFindsStreamHeader) {
    const Picture pic = MakePicture(ZEPHLANE_FORMAT_BGRX, 32, 16, 4);
    const CoreStream s = CoreEncode({&pic}, ZEPHLANE_FORMAT_COMP_RGB);
    struct Row {
        const char* name;
        int strfBytes; // -1: no 'strf'
        bool glbl;
        ComponentResult answer;
    } rows[] = {
        {"glbl", -1, true, noErr},
        {"strf", 72, false, noErr},
        {"strf before glbl", 72, true, noErr},
        {"strf of 39 bytes, glbl not tried", 39, true, codecConditionErr},
        {"strf of 40 bytes, empty header", 40, true, codecConditionErr},
        {"strf with a cut header", 60, false, codecConditionErr},
        {"neither", -1, false, codecConditionErr},
    };
    // One instance takes all rows, and the failing rows come after the good ones. A header
    // remembered from an earlier description would turn their expected error into noErr.
    Instance& d = Keep(OpenDecoder(QtFourCC("Z8RG")));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ImageDescriptionHandle desc = FakeNewImageDescription(32, 16, 24);
        if (r.strfBytes >= 0) {
            std::vector<uint8_t> strf = Strf(s.header);
            strf.resize(size_t(r.strfBytes));
            FakeAddExtension(desc, QtFourCC("strf"), strf);
        }
        if (r.glbl)
            FakeAddExtension(desc, QtFourCC("glbl"), s.header);
        EXPECT_EQ(RunPreflight(d, desc).answer, r.answer);
        // An answer of noErr does not show which bytes were taken as the header, so a frame is
        // decoded with it and compared with the core's result.
        if (r.answer == noErr) {
            Picture dst = BlankPicture(ZEPHLANE_FORMAT_BGRX, 32, 16);
            const DecodedFrame f = DecodeBand(d, desc, s.frames[0], QtFourCC("BGRA"), dst);
            EXPECT_EQ(f.draw, noErr);
            EXPECT_EQ(dst.bytes, CoreDecode(s.header, s.frames[0], ZEPHLANE_FORMAT_BGRX).bytes);
        }
        FakeDisposeImageDescription(desc);
    }
}

TEST_F(QtDecoder, InitializeStatesCapabilities) {
    Instance& d = Keep(OpenDecoder(QtFourCC("Z8RG")));
    ImageSubCodecDecompressCapabilities cap{};
    // The caller states the size of its struct before the call.
    cap.recordSize = int32_t(sizeof cap);
    EXPECT_EQ(d(0x201, &cap), noErr);
    // The same number of bytes as the record that DecodeBand provides.
    EXPECT_EQ(cap.decompressRecordSize, 28);
    EXPECT_EQ(cap.canAsync, 1);
    EXPECT_EQ(cap.subCodecIsMultiBufferAware, 1);
    // EndBand gets a null record and an error code and must still answer noErr, so it may not
    // depend on the record.
    EXPECT_EQ(d(0x204, nullptr, int16_t(-50), 0), noErr);
}

// Frames of one stream decoded bit-exactly in turn into changing destinations;
// a destination of another type begins decoding again.
TEST_F(QtDecoder, BandsDecodeIntoChangingDestinations) {
    struct Step {
        OSType pixelFormat;
        int32_t expected; // core format it decodes as; 0: BeginBand refuses
    };
    struct Row {
        const char* subtype;
        int32_t source, compressedId;
        int16_t depth;
        std::vector<Step> steps;
    } rows[] = {
        {"Z8RG", ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_RGB, 24,
         {{QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX}, {QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX},
          {24, ZEPHLANE_FORMAT_RGB}, {QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX}, {32, ZEPHLANE_FORMAT_XRGB},
          {QtFourCC("24BG"), ZEPHLANE_FORMAT_BGR}, {QtFourCC("abcd"), 0}}},
        {"Z8RA", ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_COMP_RGBA, 32,
         {{QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRA}, {32, ZEPHLANE_FORMAT_ARGB}, {QtFourCC("RGBA"), ZEPHLANE_FORMAT_RGBA}}},
        {"Z8Y0", ZEPHLANE_FORMAT_UYVY, ZEPHLANE_FORMAT_COMP_YUV420, 24,
         {{QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY}, {QtFourCC("yuvs"), ZEPHLANE_FORMAT_YUY2},
          {QtFourCC("UYVY"), ZEPHLANE_FORMAT_UYVY}}},
        {"Z8G0", ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV400, 24,
         {{QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX}, {QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY}}},
        {"Z0RG", ZEPHLANE_FORMAT_B64X, ZEPHLANE_FORMAT_COMP_10_RGB, 24,
         {{QtFourCC("b64a"), ZEPHLANE_FORMAT_B64X}, {QtFourCC("b48r"), ZEPHLANE_FORMAT_B48R}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subtype);
        Instance d = OpenDecoder(Subtype(r.subtype));
        // Two different pictures, so that pixels left from the previous step cannot pass for the
        // current frame.
        const Picture a = MakePicture(r.source, 64, 32, 5), b = MakePicture(r.source, 64, 32, 6);
        const CoreStream s = CoreEncode({&a, &b}, r.compressedId);
        ImageDescriptionHandle desc = Description(s, 64, 32, r.depth);
        ASSERT_EQ(RunPreflight(d, desc).answer, noErr);
        int n = 0;
        for (const Step& step : r.steps) {
            SCOPED_TRACE(n);
            // Steps alternate between the two frames: step 0 takes frame 0, step 1 frame 1, step 2
            // frame 0 again. The trace above has already recorded n before it is incremented.
            const std::vector<uint8_t>& frame = s.frames[size_t(n++ % 2)];
            // A refused step has no core format, but DecodeBand still needs a real buffer to point
            // at, so it gets a BGRX one.
            Picture dst = BlankPicture(step.expected ? step.expected : ZEPHLANE_FORMAT_BGRX, 64, 32);
            const DecodedFrame f = DecodeBand(d, desc, frame, step.pixelFormat, dst);
            if (!step.expected) {
                EXPECT_EQ(f.begin, codecConditionErr);
                continue;
            }
            EXPECT_EQ(f.begin, noErr);
            EXPECT_EQ(f.frameType, 1);
            EXPECT_EQ(f.draw, noErr);
            // The reference is made from the header and this one frame, so a frame must decode
            // without the ones before it. That is what lets the steps go back to frame 0.
            EXPECT_EQ(dst.bytes, CoreDecode(s.header, frame, step.expected).bytes);
        }
        FakeDisposeImageDescription(desc);
        Close(d);
    }
}

// Passed to LoadFrame as its refCon. It only points to the frame, so both must outlive the
// DecodeBand call; bytesAsked carries the decoder's request back to the test.
struct LoadedData {
    const std::vector<uint8_t>* frame;
    OSErr answer;
    int32_t bytesAsked;
};

// Notes the requested size even when it is going to fail. On success it hands out the frame's own
// bytes without a copy; on failure it leaves *data alone.
OSErr QTAPI LoadFrame(Ptr* data, int32_t bytesNeeded, intptr_t refCon) {
    auto* l = reinterpret_cast<LoadedData*>(refCon);
    l->bytesAsked = bytesNeeded;
    if (l->answer == noErr)
        *data = reinterpret_cast<Ptr>(const_cast<uint8_t*>(l->frame->data()));
    return l->answer;
}

TEST_F(QtDecoder, DrawBandLoadsDataAndAnswersFailures) {
    Instance& d = Keep(OpenDecoder(QtFourCC("Z8RG")));
    const Picture a = MakePicture(ZEPHLANE_FORMAT_BGRX, 64, 32, 7);
    const CoreStream s = CoreEncode({&a}, ZEPHLANE_FORMAT_COMP_RGB);
    ImageDescriptionHandle desc = Description(s, 64, 32, 24);
    ASSERT_EQ(RunPreflight(d, desc).answer, noErr);
    const std::vector<uint8_t> expected = CoreDecode(s.header, s.frames[0], ZEPHLANE_FORMAT_BGRX).bytes;

    // the data-loading procedure makes the frame present
    LoadedData ok{&s.frames[0], noErr, 0};
    Picture dst = BlankPicture(ZEPHLANE_FORMAT_BGRX, 64, 32);
    DecodedFrame f = DecodeBand(d, desc, s.frames[0], QtFourCC("BGRA"), dst, LoadFrame, reinterpret_cast<intptr_t>(&ok));
    EXPECT_EQ(f.draw, noErr);
    // The request must be for the whole frame, the size DecodeBand put into bufferSize.
    EXPECT_EQ(ok.bytesAsked, int32_t(s.frames[0].size()));
    EXPECT_EQ(dst.bytes, expected);

    // a frame that cannot be loaded answers the procedure's error, nothing decoded
    LoadedData failing{&s.frames[0], -39, 0};
    Picture untouched = BlankPicture(ZEPHLANE_FORMAT_BGRX, 64, 32);
    f = DecodeBand(d, desc, s.frames[0], QtFourCC("BGRA"), untouched, LoadFrame,
                   reinterpret_cast<intptr_t>(&failing));
    EXPECT_EQ(f.draw, -39);
    // The blank picture starts as zeros, so a single changed byte would show that decoding had
    // written to it.
    EXPECT_EQ(untouched.bytes, std::vector<uint8_t>(untouched.bytes.size(), 0));

    // a damaged frame answers codecBadDataErr, and decoding goes on after it
    std::vector<uint8_t> cut(s.frames[0].begin(), s.frames[0].begin() + 100);
    Picture dst2 = BlankPicture(ZEPHLANE_FORMAT_BGRX, 64, 32);
    EXPECT_EQ(DecodeBand(d, desc, cut, QtFourCC("BGRA"), dst2).draw, codecBadDataErr);
    std::vector<uint8_t> flipped = s.frames[0];
    // Inverts all bits of one byte and keeps the length, so the damage has to be found in the
    // content rather than in the size.
    flipped[40] ^= 0xFF;
    EXPECT_EQ(DecodeBand(d, desc, flipped, QtFourCC("BGRA"), dst2).draw, codecBadDataErr);
    // The same instance and destination as in the two failures, now with the intact frame.
    EXPECT_EQ(DecodeBand(d, desc, s.frames[0], QtFourCC("BGRA"), dst2).draw, noErr);
    EXPECT_EQ(dst2.bytes, expected);

    // row bytes that do not fit the frame
    Picture narrow = BlankPicture(ZEPHLANE_FORMAT_BGRX, 64, 32);
    // 64 BGRX pixels need 256 bytes a row. The buffer keeps its full size; only the stated row
    // length shrinks.
    narrow.rowBytes = 16;
    // The error is read from draw, which is set only after BeginBand has accepted the frame, so
    // DrawBand is where the row bytes are refused.
    EXPECT_EQ(DecodeBand(d, desc, s.frames[0], QtFourCC("BGRA"), narrow).draw, codecBadDataErr);
    FakeDisposeImageDescription(desc);
}

// Damaged stream headers and frames from a file get answers, never a crash.
TEST_F(QtDecoder, DamagedHeadersAndFrames) {
    const Picture a = MakePicture(ZEPHLANE_FORMAT_BGRX, 64, 32, 8);
    const CoreStream s = CoreEncode({&a}, ZEPHLANE_FORMAT_COMP_RGB);
    // Kept for all 300 rounds, so whatever a damaged stream leaves behind is carried into the next
    // one.
    Instance& d = Keep(OpenDecoder(QtFourCC("ZPLN")));
    // A fixed seed gives the same damage in each run, so a failing round can be repeated.
    uint32_t r = 12345;
    // Dropping the low 8 bits matters: with arithmetic modulo 2 to the 32nd, the lowest bits of
    // such a generator repeat after a few steps, and the choices below use small remainders.
    auto next = [&] { return (r = r * 1664525u + 1013904223u) >> 8; };
    int decoded = 0;
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> header = s.header, frame = s.frames[0];
        // Picks the main damage: 0 changes a header byte, 1 sets the header's length to 0 to 39
        // bytes, 2 shortens the frame, 3 may widen the description to 65 or 66.
        const uint32_t what = next() % 4;
        if (what == 0)
            header[next() % header.size()] ^= uint8_t(1 + next() % 255);
        if (what == 1)
            header.resize(next() % 40);
        // Zero to five changes to frame bytes come on top of each kind of damage. The mask is 1 to
        // 255, so one change really alters its byte.
        for (uint32_t k = 0, n = next() % 6; k < n; ++k)
            frame[next() % frame.size()] ^= uint8_t(1 + next() % 255);
        if (what == 2)
            frame.resize(next() % frame.size());
        ImageDescriptionHandle desc = FakeNewImageDescription(int16_t(64 + (what == 3 ? next() % 3 : 0)), 32, 24);
        FakeAddExtension(desc, QtFourCC(next() % 2 ? "glbl" : "strf"), next() % 2 ? header : Strf(header));
        const Preflighted pf = RunPreflight(d, desc);
        EXPECT_TRUE(pf.answer == noErr || pf.answer == codecConditionErr) << pf.answer;
        if (pf.answer == noErr) {
            // 66 pixels wide to have room for the widest description made above, 64 plus 2.
            Picture dst = BlankPicture(ZEPHLANE_FORMAT_BGRX, 66, 32);
            const DecodedFrame f = DecodeBand(d, desc, frame, QtFourCC("BGRA"), dst);
            EXPECT_TRUE(f.draw == noErr || f.draw == codecBadDataErr || f.draw == codecConditionErr) << f.draw;
            decoded += f.draw == noErr;
        }
        FakeDisposeImageDescription(desc);
    }
    EXPECT_GT(decoded, 0);
}

} // namespace
