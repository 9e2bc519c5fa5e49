// Compressor: band and session interfaces, their streams through the
// decompressor, and the settings.
#include "QtFormats.h"
#include "QtTestHost.h"

using namespace qttest;

namespace {

// Drives an encoder component through its two routes and checks the streams against the core and a
// decompressor. The band route prepares with call 3 and codes with call 4; the session route,
// wrapped by Session, prepares with 0x37, codes with 0x38 and completes with 0x39. Either way,
// preparing stores the stream header as the description's 'glbl' extension, and ExpectDecodes
// works from that alone. Settings travel as 12-byte records through 0x0C, 0x0D and the dialog call
// 0x0B, and must be set before preparing because they shape the header.
int32_t CoreMaxSize(int32_t format, int32_t w, int32_t h, int32_t id) {
    int32_t core = 0;
    zephlane_library_init();
    zephlane_open(&core);
    zephlane_set_param_value(core, ZEPHLANE_PARAM_ENABLE_HIGH_BIT_DEPTH_FORMATS, 0);
    ZephlaneFrameType in{w, h, format}, comp{w, h, id};
    // Stays -1 if the query fails without writing a size, a value that no correct answer can
    // match.
    int32_t max = -1;
    // EXPECT rather than ASSERT: a function that returns a value cannot use ASSERT, and the core
    // and library below must be closed in any case.
    EXPECT_EQ(zephlane_compress_query(core, &in, &comp, nullptr, &max), ZEPHLANE_OK);
    zephlane_close(core);
    zephlane_library_close();
    return max;
}

// Decodes a frame through a fresh decompressor over the description, into
// the pixel format; the result must equal the core's own decode.
void ExpectDecodes(ImageDescriptionHandle desc, OSType decoderSubtype, const std::vector<uint8_t>& frame,
                   OSType pixelFormat, int32_t format) {
    // A new instance for each frame, so that nothing reaches the decoder except the description
    // and the frame itself.
    Instance d = OpenDecoder(decoderSubtype);
    CodecCapabilities cap{};
    CodecDecompressParams p{};
    p.imageDescription = desc;
    p.capabilities = &cap;
    // A failure here leaves only this helper; the calling test goes on.
    ASSERT_EQ(d(0x200, &p), noErr);
    // The size comes from the description, as the encoder left it, and not from the picture that
    // was coded.
    const int32_t w = (*desc)->width, h = (*desc)->height;
    Picture dst = BlankPicture(format, w, h);
    alignas(8) uint8_t record[28] = {};
    p.bufferSize = int32_t(frame.size());
    // pixelSize stays 0, so this helper takes four-character codes only, not the depths 24 and 32.
    p.dstPixMap.pixelFormat = pixelFormat;
    ImageSubCodecDecompressRecord drp{};
    drp.baseAddr = reinterpret_cast<Ptr>(dst.bytes.data());
    drp.rowBytes = dst.rowBytes;
    drp.codecData = reinterpret_cast<Ptr>(const_cast<uint8_t*>(frame.data()));
    drp.userDecompressRecord = record;
    EXPECT_EQ(d(0x202, &p, &drp, 0), noErr);
    EXPECT_EQ(d(0x203, &drp), noErr);
    // The reference uses the stored 'glbl' header too. A header that does not belong to the frame
    // is therefore not covered up by one the test made itself.
    EXPECT_EQ(dst.bytes, CoreDecode(FakeExtension(desc, QtFourCC("glbl")), frame, format).bytes);
    Close(d);
}

// Range of a stream header as the core reads it back.
int32_t HeaderRange(const std::vector<uint8_t>& header) {
    int32_t core = 0;
    zephlane_library_init();
    zephlane_open(&core);
    ZephlaneFrameTypeEx comp{0, 0, ZEPHLANE_FORMAT_EXTENDED, 1, 0, 0, 0, 0, 0};
    // The extended struct goes in through the basic pointer type, with ZEPHLANE_FORMAT_EXTENDED in
    // its format field. The range is read from it once the core has filled it.
    EXPECT_EQ(zephlane_decompress_query(core, header.data(), int32_t(header.size()), nullptr,
                                        reinterpret_cast<ZephlaneFrameType*>(&comp)),
              ZEPHLANE_OK);
    zephlane_close(core);
    zephlane_library_close();
    return comp.range;
}

class QtEncoder : public QtFixture {};

// Without a pixmap the source is sized as ARGB, and so is a pixmap with pixelFormat 0 and
// pixelSize 32. A pixelFormat other than 0 decides alone: 'abcd' is refused although its pixelSize
// of 32 would do.
TEST_F(QtEncoder, GetMaxCompressionSize) {
    Instance& e = Keep(OpenEncoder(QtFourCC("Z8RA")));
    struct Row {
        bool pixmap;
        OSType pixelFormat;
        int16_t pixelSize;
        // In the order top, left, bottom, right, so {0, 0, 16, 32} is 32 wide and 16 high.
        Rect rect;
        int32_t format; // sized as; 0: paramErr
    } rows[] = {
        {false, 0, 0, {0, 0, 16, 32}, ZEPHLANE_FORMAT_ARGB},
        {false, 0, 0, {10, 10, 100, 200}, ZEPHLANE_FORMAT_ARGB}, // right and bottom: 200 by 100
        {true, QtFourCC("BGRA"), 32, {0, 0, 16, 32}, ZEPHLANE_FORMAT_BGRA},
        {true, 0, 32, {0, 0, 16, 32}, ZEPHLANE_FORMAT_ARGB},
        {true, QtFourCC("RGBA"), 32, {0, 0, 16, 32}, ZEPHLANE_FORMAT_RGBA},
        {true, QtFourCC("abcd"), 32, {0, 0, 16, 32}, 0},
        {true, QtFourCC("BGRA"), 32, {0, 0, 0, 32}, 0},
    };
    for (const Row& r : rows) {
        PixMap pm{};
        pm.pixelFormat = r.pixelFormat;
        pm.pixelSize = r.pixelSize;
        // The call takes a handle, a pointer to a pointer, so the pixmap's address needs a
        // variable of its own.
        PixMap* pmp = &pm;
        int32_t size = -1;
        const ComponentResult answer = e(2, r.pixmap ? &pmp : nullptr, &r.rect, int16_t(8), 0, &size);
        if (!r.format) {
            // Covers the unknown format and the rectangle whose bottom is 0.
            EXPECT_EQ(answer, paramErr);
            continue;
        }
        EXPECT_EQ(answer, noErr);
        // right and bottom are used as width and height without subtracting left and top: {10, 10,
        // 100, 200} counts as 200 by 100, not 190 by 90.
        EXPECT_EQ(size, CoreMaxSize(r.format, r.rect.right, r.rect.bottom, ZEPHLANE_FORMAT_COMP_RGBA));
    }
}

// Each subtype codes two frames through calls 3 and 4. Header and frames must equal the core's own
// output byte for byte, and each frame must decode through a fresh decompressor.
TEST_F(QtEncoder, BandInterfaceStreamDecodes) {
    struct Row {
        const char* subtype;
        OSType pixelFormat;
        int32_t source;
        int16_t depth;
        OSType decodeAs;
        int32_t decodeFormat;
    } rows[] = {
        {"Z8RG", QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX, 24, QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX},
        {"Z8RA", QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRA, 32, QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRA},
        {"Z8Y2", QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY, 24, QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY},
        {"ZPLN", QtFourCC("24BG"), ZEPHLANE_FORMAT_BGR, 24, QtFourCC("24BG"), ZEPHLANE_FORMAT_BGR},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subtype);
        const OSType subtype = Subtype(r.subtype);
        Instance e = OpenEncoder(subtype);
        const Picture a = MakePicture(r.source, 64, 32, 11), b = MakePicture(r.source, 64, 32, 12);
        const CoreStream core = CoreEncode({&a, &b}, QtLookupSubtype(subtype).compressedId);
        // Made with depth 0, so the 24 or 32 expected below can only come from the prepare call.
        ImageDescriptionHandle desc = FakeNewImageDescription(64, 32, 0);
        (*desc)->cType = subtype;
        CodecCapabilities cap{};
        // A value that is not 0, so the 0 expected later shows that the call really wrote it.
        cap.wantedPixelSize = 99;
        CodecCompressParams p{};
        p.imageDescription = desc;
        p.capabilities = &cap;
        p.srcPixMap.pixelFormat = r.pixelFormat;
        for (int pass = 0; pass < 2; ++pass) // a second sequence replaces the header
            ASSERT_EQ(e(3, &p), noErr);
        EXPECT_EQ(cap.wantedPixelSize, 0);
        EXPECT_EQ(cap.bandMin, 32);
        EXPECT_EQ(cap.bandInc, 32);
        EXPECT_EQ((*desc)->depth, r.depth);
        // The encoder asks for the source format it was offered, so no conversion is needed before
        // it.
        EXPECT_EQ(p.wantedSourcePixelType, r.pixelFormat);
        // Preparing twice must leave one header, not a second extension beside the first.
        EXPECT_EQ(FakeExtensionCount(desc, QtFourCC("glbl")), 1);
        EXPECT_EQ(FakeExtension(desc, QtFourCC("glbl")), core.header);
        int n = 0;
        for (const Picture* pic : {&a, &b}) {
            // Four times the core's maximum, so the room for output is not what decides these
            // results.
            std::vector<uint8_t> out(size_t(CoreMaxSize(ZEPHLANE_FORMAT_BGRX, 64, 32, 101)) * 4);
            // A copy, since the pixmap needs a pointer to writable bytes and pic points to a const
            // picture.
            Picture src = *pic;
            p.srcPixMap.baseAddr = reinterpret_cast<Ptr>(src.bytes.data());
            p.srcPixMap.rowBytes = int16_t(src.rowBytes | 0x8000); // the flag bit is not row bytes
            p.data = reinterpret_cast<Ptr>(out.data());
            // Used in both directions: the room in the buffer before the call, the length of the
            // coded frame after it.
            p.bufferSize = int32_t(out.size());
            ASSERT_EQ(e(4, &p), noErr);
            EXPECT_EQ(p.compressedDataSize, p.bufferSize);
            EXPECT_EQ((*desc)->dataSize, p.bufferSize);
            // Cuts away the unused room, so that the comparison covers the frame's bytes and its
            // length.
            out.resize(size_t(p.bufferSize));
            EXPECT_EQ(out, core.frames[size_t(n++)]); // the core's own frame, byte for byte
            ExpectDecodes(desc, subtype, out, r.decodeAs, r.decodeFormat);
        }
        // The same parameters with an unknown format. Preparing answers codecConditionErr here,
        // where the size query answers paramErr.
        p.srcPixMap.pixelFormat = QtFourCC("abcd");
        EXPECT_EQ(e(3, &p), codecConditionErr);
        FakeDisposeImageDescription(desc);
        Close(e);
    }
}

// A session over one description: PrepareToCompressFrames, then frames.
struct Session {
    // Borrowed: the destructor does not touch the encoder, so the instance may be closed while a
    // Session still exists.
    Instance& e;
    ImageDescriptionHandle desc;
    ICMCompressorSessionRef session = FakeNewSession();
    ICMCompressionSessionOptionsRef options = FakeNewOptions();
    // Set by the prepare call and then owned by this object. It may still be null after a failure,
    // and CFRelease must not be given null, hence the test in the destructor.
    CFDictionaryRef attributes = nullptr;
    // Kept instead of checked here, because some tests expect preparing to fail.
    ComponentResult prepared;

    // The fake session and options come from the member initializers, which have all run before
    // the body makes the call.
    Session(Instance& enc, int16_t w, int16_t h) : e(enc), desc(FakeNewImageDescription(w, h, 0)) {
        prepared = e(0x37, session, options, desc, nullptr, &attributes);
    }
    ~Session() {
        if (attributes)
            CFRelease(attributes);
        FakeDisposeSession(session);
        FakeDisposeImageDescription(desc);
        FakeDisposeOptions(options);
    }
    // bytesPerRow 0 means the picture's own row length; another value states a different one for
    // the same pixels. The fake frame refers to pic's bytes, so pic must live through the call.
    ComponentResult Encode(Picture& pic, OSType pixelFormat, int bytesPerRow = 0) {
        ICMCompressorSourceFrameRef f =
            FakeNewSourceFrame(pic.width, pic.height, pixelFormat, bytesPerRow ? bytesPerRow : pic.rowBytes,
                               pic.bytes.data());
        const ComponentResult r = e(0x38, f, 0u);
        // Checked after failures too: an encode that gives up early must still have unlocked the
        // pixels.
        EXPECT_EQ(FakeSourceFrameLocks(f), 0);
        // Completing the frame must succeed whatever the encode answered.
        EXPECT_EQ(e(0x39, f, 0u), noErr);
        FakeDisposeSourceFrame(f);
        return r;
    }
    const std::vector<FakeEmittedFrame>& Frames() const { return FakeSessionFrames(session); }
    std::vector<uint8_t> header() const { return FakeExtension(desc, QtFourCC("glbl")); }
};

// Follows the reference count of the options through two sessions and the closing of the instance,
// then varies the 'cpix' resource and makes preparing fail in three ways.
TEST_F(QtEncoder, SessionPreparesHeaderAndAttributes) {
    Instance& e = Keep(OpenEncoder(QtFourCC("Z8RA")));
    {
        Session s(e, 64, 32);
        ASSERT_EQ(s.prepared, noErr);
        EXPECT_EQ(FakeOptionsRefs(s.options), 2); // one reference held
        EXPECT_EQ((*s.desc)->cType, QtFourCC("Z8RA"));
        EXPECT_EQ((*s.desc)->depth, 32);
        // No frame has been given to the session yet, so its header has to match one the core
        // makes for a picture of the same size and format.
        const Picture pic = MakePicture(ZEPHLANE_FORMAT_BGRA, 64, 32, 1);
        EXPECT_EQ(FakeExtension(s.desc, QtFourCC("glbl")), CoreEncode({&pic}, ZEPHLANE_FORMAT_COMP_RGBA).header);
        ASSERT_NE(s.attributes, nullptr);
        // Pixel formats, width and height, each checked below, and nothing more.
        EXPECT_EQ(FakeCFDictionaryCount(s.attributes), 3);
        // The attribute holds signed 32-bit numbers, so the codes are converted before comparing.
        // The order of the resource must be kept.
        std::vector<int32_t> cpix;
        for (OSType t : DefaultCpix())
            cpix.push_back(int32_t(t));
        EXPECT_EQ(FakeCFNumbers(FakeCFDictionaryValue(s.attributes, "PixelFormatType")), cpix);
        EXPECT_EQ(FakeCFNumbers(FakeCFDictionaryValue(s.attributes, "Width")), std::vector<int32_t>{64});
        EXPECT_EQ(FakeCFNumbers(FakeCFDictionaryValue(s.attributes, "Height")), std::vector<int32_t>{32});
        // a second session releases the options held before
        Session again(e, 64, 32);
        // The first session object is still alive, so the drop from 2 to 1 comes from the encoder
        // letting go of the old options when it is prepared again.
        EXPECT_EQ(FakeOptionsRefs(s.options), 1);
        EXPECT_EQ(FakeOptionsRefs(again.options), 2);
        // Closing must release the options still held. The list of kept instances is then emptied,
        // so that this one is not closed a second time.
        Close(opened.back());
        opened.clear();
        EXPECT_EQ(FakeOptionsRefs(again.options), 1);
    }
    // a 'cpix' resource of a size that is no multiple of 4 lists its whole entries
    Instance& f = Keep(OpenEncoder(QtFourCC("Z8RG")));
    // Six bytes: one whole code, 'BGRA', and two bytes of filler that must not turn into a second
    // entry.
    std::vector<uint8_t> cpix(6, '4');
    const OSType bgra = QtFourCC("BGRA");
    std::memcpy(cpix.data(), &bgra, 4);
    FakeHost().resources[{QtFourCC("cpix"), 1}] = cpix;
    {
        Session s(f, 64, 32);
        EXPECT_EQ(s.prepared, noErr);
        EXPECT_EQ(FakeCFNumbers(FakeCFDictionaryValue(s.attributes, "PixelFormatType")),
                  std::vector<int32_t>{int32_t(bgra)});
    }
    // failures: no 'cpix', a header that cannot be stored
    FakeHost().resources.erase({QtFourCC("cpix"), 1});
    EXPECT_EQ(Session(f, 64, 32).prepared, codecConditionErr);
    // Puts the list back, so the next failure has the refused extension as its only cause.
    SetCpix(DefaultCpix());
    FakeHost().addExtensionResult = -108;
    EXPECT_EQ(Session(f, 64, 32).prepared, codecConditionErr);
    FakeHost().addExtensionResult = noErr;
    // A width of 0 with everything else in order.
    EXPECT_EQ(Session(f, 0, 32).prepared, codecConditionErr);
}

// Successful and failing encodes are mixed in one session, and the count of emitted frames shows
// that failures emit nothing.
TEST_F(QtEncoder, SessionFramesDecode) {
    Instance& e = Keep(OpenEncoder(QtFourCC("Z8RG")));
    Session s(e, 64, 32);
    ASSERT_EQ(s.prepared, noErr);
    Picture a = MakePicture(ZEPHLANE_FORMAT_BGRX, 64, 32, 21), b = MakePicture(ZEPHLANE_FORMAT_BGRX, 64, 32, 22);
    Picture c = MakePicture(ZEPHLANE_FORMAT_BGR, 64, 32, 23);
    EXPECT_EQ(s.Encode(a, QtFourCC("BGRA")), noErr);
    EXPECT_EQ(s.Encode(b, QtFourCC("BGRA")), noErr);
    // another layout with the same stream header begins again and goes on
    EXPECT_EQ(s.Encode(c, QtFourCC("24BG")), noErr);
    // ASSERT, because the third frame is indexed further down.
    ASSERT_EQ(s.Frames().size(), 3u);
    for (const FakeEmittedFrame& f : s.Frames()) {
        EXPECT_EQ(f.flags, 0x28000000u);
        EXPECT_EQ(f.frameCount, 1);
        // The third frame came from a 24BG source but decodes to BGRA like the others, since all
        // three share one stream header.
        ExpectDecodes(s.desc, QtFourCC("Z8RG"), f.data, QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX);
    }
    EXPECT_EQ(CoreDecode(s.header(), s.Frames()[2].data, ZEPHLANE_FORMAT_BGR).bytes, c.bytes); // lossless

    // a frame whose stream header differs from the stored one is refused
    Picture wide = MakePicture(ZEPHLANE_FORMAT_BGRX, 128, 32, 24);
    // 128 pixels wide in a session prepared for 64.
    EXPECT_EQ(s.Encode(wide, QtFourCC("BGRA")), codecConditionErr);
    // unknown pixel formats, frames that cannot be made or coded
    EXPECT_EQ(s.Encode(a, QtFourCC("abcd")), paramErr);
    FakeHost().createFrameResult = -108;
    EXPECT_EQ(s.Encode(a, QtFourCC("BGRA")), codecConditionErr);
    FakeHost().createFrameResult = noErr;
    // 16 bytes a row where 64 BGRX pixels need 256.
    EXPECT_EQ(s.Encode(a, QtFourCC("BGRA"), 16), codecBadDataErr);
    // The same session still works after four refusals, which makes the count 3 + 1 = 4.
    EXPECT_EQ(s.Encode(a, QtFourCC("BGRA")), noErr);
    EXPECT_EQ(s.Frames().size(), 4u);
}

// The full-range setting with a YUV-listed session and an RGB pixel buffer:
// the stored header and every frame agree, so the movie decodes.
TEST_F(QtEncoder, FullRangeSessionWithRgbBuffer) {
    struct Row {
        const char* subtype;
        int32_t value;
        int32_t range; // of the stored header
    } rows[] = {{"Z8Y0", 1, 2}, {"Z8Y0", 0, 1}, {"Z8Y2", 1, 2}, {"Z8Y2", 0, 1}};
    // 2vuy comes first in the list and BGRA second; the frames below arrive in the opposite order,
    // RGB before YUV.
    SetCpix({QtFourCC("2vuy"), QtFourCC("BGRA")});
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.subtype << " " << r.value);
        const OSType subtype = Subtype(r.subtype);
        Instance e = OpenEncoder(subtype);
        // A settings record spelled out: the signature, version 5 and the value, both numbers with
        // the low byte first. It equals Record(5, value).
        Handle settings = FakeNewHandleWith({'z', 'e', 'p', 's', 5, 0, 0, 0, uint8_t(r.value), 0, 0, 0});
        ASSERT_EQ(e(0x0D, settings), noErr);
        // The handle is gone before the settings are used, so the encoder must have taken the
        // values out of it during the call.
        DisposeHandle(settings);
        {
            // Opened after the settings call, because the range is fixed in the header when the
            // session is prepared.
            Session s(e, 64, 32);
            ASSERT_EQ(s.prepared, noErr);
            // A setting of 1 gives range 2 and a setting of 0 gives range 1, before any frame has
            // been coded.
            EXPECT_EQ(HeaderRange(s.header()), r.range);
            Picture rgb = MakePicture(ZEPHLANE_FORMAT_BGRX, 64, 32, 31);
            Picture yuv = MakePicture(ZEPHLANE_FORMAT_UYVY, 64, 32, 32);
            EXPECT_EQ(s.Encode(rgb, QtFourCC("BGRA")), noErr);
            EXPECT_EQ(s.Encode(yuv, QtFourCC("2vuy")), noErr);
            ASSERT_EQ(s.Frames().size(), 2u);
            for (const FakeEmittedFrame& f : s.Frames())
                ExpectDecodes(s.desc, subtype, f.data, QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY);
        }
        Close(e);
    }
}

// With 'ZPLN' the list's 2vuy settles the stream header. In the test above the same list accepts
// BGRA frames because those subtypes code to YUV whatever the source is.
TEST_F(QtEncoder, AnyFormatSessionRefusesAnotherFamily) {
    SetCpix({QtFourCC("2vuy"), QtFourCC("BGRA")});
    Instance& e = Keep(OpenEncoder(QtFourCC("ZPLN")));
    Session s(e, 64, 32);
    ASSERT_EQ(s.prepared, noErr);
    Picture rgb = MakePicture(ZEPHLANE_FORMAT_BGRX, 64, 32, 41);
    Picture yuv = MakePicture(ZEPHLANE_FORMAT_UYVY, 64, 32, 42);
    EXPECT_EQ(s.Encode(rgb, QtFourCC("BGRA")), codecConditionErr); // would code as 8-bit RGB
    // The refusal before must not disturb the session, and the YUV frame must be the only one
    // emitted.
    EXPECT_EQ(s.Encode(yuv, QtFourCC("2vuy")), noErr);
    ASSERT_EQ(s.Frames().size(), 1u);
    ExpectDecodes(s.desc, QtFourCC("ZPLN"), s.Frames()[0].data, QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY);
}

// The band interface takes the same setting: an RGB source coded to YUV
// with the full-range setting writes a full-range stream.
TEST_F(QtEncoder, BandInterfaceFullRange) {
    struct Row {
        const char* subtype;
        OSType pixelFormat;
        int32_t source, value, range;
    } rows[] = {
        {"Z8Y0", QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX, 1, 2}, {"Z8Y0", QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX, 0, 1},
        {"Z8Y2", QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY, 1, 2}, {"Z8Y2", QtFourCC("2vuy"), ZEPHLANE_FORMAT_UYVY, 0, 1},
        {"Z8RG", QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX, 1, 2}, // RGB streams are full range anyway
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.subtype << " " << r.value);
        const OSType subtype = Subtype(r.subtype);
        Instance e = OpenEncoder(subtype);
        // The same record layout as in the session test, again set before the header is written.
        Handle settings = FakeNewHandleWith({'z', 'e', 'p', 's', 5, 0, 0, 0, uint8_t(r.value), 0, 0, 0});
        ASSERT_EQ(e(0x0D, settings), noErr);
        DisposeHandle(settings);
        ImageDescriptionHandle desc = FakeNewImageDescription(64, 32, 0);
        Picture pic = MakePicture(r.source, 64, 32, 13);
        CodecCompressParams p{};
        p.imageDescription = desc;
        p.srcPixMap.pixelFormat = r.pixelFormat;
        ASSERT_EQ(e(3, &p), noErr);
        // Read after preparing and before the first frame, so the range must already be right at
        // that point.
        EXPECT_EQ(HeaderRange(FakeExtension(desc, QtFourCC("glbl"))), r.range);
        std::vector<uint8_t> out(size_t(CoreMaxSize(ZEPHLANE_FORMAT_BGRX, 64, 32, 101)) * 4);
        p.srcPixMap.baseAddr = reinterpret_cast<Ptr>(pic.bytes.data());
        p.srcPixMap.rowBytes = int16_t(pic.rowBytes | 0x8000);
        p.data = reinterpret_cast<Ptr>(out.data());
        ASSERT_EQ(e(4, &p), noErr);
        // p.bufferSize was 0 until the call set it to the frame's length.
        out.resize(size_t(p.bufferSize));
        // Decoded to BGRA for each row, the ones with a 2vuy source included.
        ExpectDecodes(desc, subtype, out, QtFourCC("BGRA"), ZEPHLANE_FORMAT_BGRX);
        FakeDisposeImageDescription(desc);
        Close(e);
    }
}

// Builds a settings record of 12 bytes: signature, version, value, the numbers with the low byte
// first. Record(5, 1) is 'zeps', 5 0 0 0, 1 0 0 0. sig must point to at least 4 bytes.
std::vector<uint8_t> Record(int32_t version, int32_t value, const char* sig = "zeps") {
    std::vector<uint8_t> r(12);
    std::memcpy(r.data(), sig, 4);
    for (int i = 0; i < 4; ++i) {
        // The cast to unsigned keeps the shift well defined for negative numbers; version -1
        // becomes four bytes of 0xFF.
        r[size_t(4 + i)] = uint8_t(uint32_t(version) >> (8 * i));
        r[size_t(8 + i)] = uint8_t(uint32_t(value) >> (8 * i));
    }
    return r;
}

// Works on its own copy. An n above the current length would append zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
}

// Starts from a handle of size 0, so the encoder has to make it large enough for the record
// itself.
std::vector<uint8_t> GetSettings(const Instance& e) {
    Handle h = NewHandle(0);
    EXPECT_EQ(e(0x0C, h), noErr);
    std::vector<uint8_t> bytes = FakeHandleBytes(h);
    DisposeHandle(h);
    return bytes;
}

// Versions 0 to 5 are accepted and come back unchanged, as does a value of 7; versions 6 and -1, a
// wrong signature and a record of 11 bytes are refused and leave the settings as they were. An
// empty handle answers noErr and reads back as the defaults.
TEST_F(QtEncoder, GetAndSetSettings) {
    struct Row {
        std::vector<uint8_t> handle;
        ComponentResult answer;
        std::vector<uint8_t> after; // GetSettings afterwards
    } rows[] = {
        {Record(3, 1), noErr, Record(3, 1)},
        {Record(0, 7), noErr, Record(0, 7)},
        {Record(5, 0), noErr, Record(5, 0)},
        {Record(6, 1), codecBadDataErr, Record(5, 0)},
        {Record(-1, 1), codecBadDataErr, Record(5, 0)},
        {Record(5, 1, "zepz"), codecBadDataErr, Record(5, 0)},
        {Cut(Record(5, 1), 11), codecBadDataErr, Record(5, 0)},
        {{}, noErr, Record(5, 0)},
    };
    for (const Row& r : rows) {
        // A new instance for each row, so that the settings start from version 5, value 0.
        Instance e = OpenEncoder(QtFourCC("Z8Y0"));
        EXPECT_EQ(GetSettings(e), Record(5, 0));
        Handle h = FakeNewHandleWith(r.handle);
        EXPECT_EQ(e(0x0D, h), r.answer);
        DisposeHandle(h);
        EXPECT_EQ(GetSettings(e), r.after);
        Close(e);
    }
    std::vector<uint8_t> longer = Record(4, 1);
    // Eight extra bytes after the record, which must be ignored when setting and gone after
    // getting.
    longer.resize(20, 0xAA);
    Instance& e = Keep(OpenEncoder(QtFourCC("Z8Y0")));
    Handle h = FakeNewHandleWith(longer);
    EXPECT_EQ(e(0x0D, h), noErr);
    EXPECT_EQ(e(0x0C, h), noErr); // resized to the record
    EXPECT_EQ(FakeHandleBytes(h), Record(4, 1));
    DisposeHandle(h);
}

// Plays scripted clicks into the settings dialog. Item 3 flips the check box, 1 accepts and 2
// cancels. In the second row value 1 is shown, one click makes it 0 and accepting writes Record(2,
// 0), so the record's version is kept. An empty handle starts from version 5, value 0.
TEST_F(QtEncoder, RequestSettingsRunsDialog) {
    struct Row {
        const char* subtype;
        std::vector<uint8_t> handle;
        std::deque<int16_t> hits;
        bool dialogFails;
        OSErr resFile;
        ComponentResult answer;
        // shown is the box's value before any click, or -1 if no dialog came up. hilite is 0 for
        // an active control and 255 for a dimmed one, as the Control Manager defines it.
        int16_t shown, hilite;
        std::vector<uint8_t> after; // the handle afterwards
    } rows[] = {
        {"Z8Y0", {}, {3, 1}, false, noErr, noErr, 0, 0, Record(5, 1)},
        {"Z8Y0", Record(2, 1), {3, 1}, false, noErr, noErr, 1, 0, Record(2, 0)},
        {"Z8Y0", Record(2, 1), {3, 3, 1}, false, noErr, noErr, 1, 0, Record(2, 1)},
        {"Z8G0", Record(5, 0), {3, 2}, false, noErr, noErr, 0, 0, Record(5, 0)},
        {"Z8RG", Record(5, 1), {1}, false, noErr, noErr, 1, 255, Record(5, 1)},
        {"Z0RG", Record(5, 0), {3, 1}, false, noErr, noErr, 0, 255, Record(5, 1)},
        {"Z8Y4", Record(5, 0), {}, true, noErr, noErr, -1, 0, Record(5, 0)},
        {"Z8Y4", Record(5, 0), {1}, false, -39, codecErr, -1, 0, Record(5, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.subtype << " hits " << r.hits.size());
        Instance e = OpenEncoder(Subtype(r.subtype));
        FakeHost().dialogHits = r.hits;
        FakeHost().dialogFails = r.dialogFails;
        FakeHost().openResFileResult = r.resFile;
        // Reset for each row, so that a value left by the previous dialog is not taken for this
        // one's.
        FakeHost().checkValueShown = -1;
        // A known current resource file, to be found unchanged after the call.
        FakeHost().curResFile = 5;
        Handle h = FakeNewHandleWith(r.handle);
        // A made-up address that is only compared, to show that the caller's filter reaches the
        // dialog. It must not be called.
        const ModalFilterUPP filter = reinterpret_cast<ModalFilterUPP>(intptr_t(0x1234));
        EXPECT_EQ(e(0x0B, h, nullptr, filter), r.answer);
        EXPECT_EQ(FakeHost().checkValueShown, r.shown);
        EXPECT_EQ(FakeHandleBytes(h), r.after);
        // The dialog's details mean something only if it came up. A failed dialog answers noErr
        // and leaves the handle as it was, while a resource file that cannot be opened answers
        // codecErr.
        if (r.shown >= 0) {
            EXPECT_EQ(FakeHost().checkHilite, r.hilite);
            EXPECT_EQ(FakeHost().dialogFilter, filter);
            EXPECT_EQ(FakeHost().dialogDefaultItem, 1);
            EXPECT_EQ(FakeHost().dialogCancelItem, 2);
            EXPECT_EQ(FakeHost().dialogResFile, 77); // made from the component's resource file
        }
        // These hold for all rows, so the failing paths too must close what they opened and
        // restore the current resource file.
        EXPECT_EQ(FakeHost().dialogsOpen, 0);
        EXPECT_EQ(FakeHost().resFilesOpen, 0);
        EXPECT_EQ(FakeHost().curResFile, 5);
        // the instance's own settings change only through SetSettings
        EXPECT_EQ(GetSettings(e), Record(5, 0));
        DisposeHandle(h);
        Close(e);
    }
}

} // namespace
