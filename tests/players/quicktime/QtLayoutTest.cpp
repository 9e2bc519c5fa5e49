// Record sizes, field offsets and values of the host declarations, against
// the 32-bit host's published interface (2-byte packing, 4-byte long and
// pointers). The expected numbers are written out here, apart from the
// declarations. Rows that hold only with 4-byte pointers and the host's
// packing are checked in the 32-bit builds, the others everywhere.
#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "host/QtHost.h"

namespace {

// One expectation of the table: a value taken from the declarations as the compiler sees them,
// beside the number written by hand. Sizes, offsets and constants all reduce to this form, so a
// single loop can compare them and a new check is one more row. The expected number must come from
// the host's interface and not from the declaration under test, or the row would agree with any
// mistake in it.
struct Row {
    // Points at a string literal made by the macros below from the text of their arguments, so it
    // needs no owner, and a failure names the type, field or constant as the table spells it.
    const char* what;
    // Sixty-four bits hold both the negative selectors and result codes and the unsigned 32-bit
    // values without wrapping. The two badComponent codes are cast to uint32_t in the table for
    // this reason: as a signed 32-bit number 0x80008001 is -2147450879, while the literal on the
    // expected side is 2147516417, and the two would differ once widened.
    int64_t actual;
    int64_t expected;
    // A wrong false here makes a 64-bit build fail on a correct declaration; a wrong true hides
    // the row from that build and leaves it to the 32-bit one.
    bool hostOnly; // needs 4-byte pointers or the host's packing
};

// Short names for the last column: P sets hostOnly, A clears it. A suits a field whose offset
// comes out the same without packing and with no pointer before it, such as the members of Rect.
// Types that stand for the host's 4-byte long, such as Size and Fixed, are A as well, so they must
// stay at 4 bytes even where the compiler's own long has 8.
constexpr bool P = true, A = false;

// SIZE(Rect, 8, A) becomes the row "sizeof Rect", 8, 8, false. The argument may also name a
// member, as in PixMap::rowBytes or ComponentParameters::params[0], because sizeof does not
// evaluate its operand and so needs no object. That form pins the width of a single field, which
// the offsets show only through the field after it.
#define SIZE(T, n, p) Row{"sizeof " #T, int64_t(sizeof(T)), n, p}
// AT(Rect, left, 2, A) becomes the row "Rect.left", 2, 2, false. Offsets catch what a size can't:
// if width and height of ImageDescription changed places, both being 2 bytes, the record would
// keep its 86 bytes, but the rows for 32 and 34 would fail. A field of the wrong width shows up at
// the next field and at those after it, so the first failing row of a record points just behind
// the mistake.
#define AT(T, f, n, p) Row{#T "." #f, int64_t(offsetof(T, f)), n, p}
// Constants depend neither on pointer size nor on packing, so these rows are A and run in all
// builds. Both sides are widened to 64 bits with their sign, which lets VALUE(paramErr, -50)
// compare directly. The name printed is the whole expression, casts included.
#define VALUE(v, n) Row{#v, int64_t(v), int64_t(n), A}

// The offsets can be followed by hand. In PixMap, packType at 16 takes 2 bytes, so the 4-byte
// packSize starts at 18; without 2-byte packing it would move to 20. pmExt at 46 ends the record
// at 50, and that size recurs in CodecCompressParams, where srcPixMap at 62 puts prevPixMap at 112
// and spatialQuality at 162. ImageDescription has its offsets marked A but its size P: clutID ends
// at 86, which 4-byte alignment would round up to 88. Resource types are given as hex numbers, so
// they don't depend on QtFourCC, whose byte order has a row of its own.
const Row kRows[] = {
    // scalars
    SIZE(OSErr, 2, A), SIZE(OSStatus, 4, A), SIZE(ComponentResult, 4, A), SIZE(OSType, 4, A), SIZE(Boolean, 1, A),
    SIZE(Ptr, 4, P), SIZE(Handle, 4, P), SIZE(Size, 4, A), SIZE(Fixed, 4, A), SIZE(ProcInfoType, 4, A),
    SIZE(CodecQ, 4, A), SIZE(CodecFlags, 2, A), SIZE(ImageSequence, 4, A), SIZE(ByteCount, 4, A),
    SIZE(MediaSampleFlags, 4, A), SIZE(CFIndex, 4, A), SIZE(CFNumberType, 4, A), SIZE(CVOptionFlags, 8, A),
    SIZE(CVReturn, 4, A), SIZE(size_t, 4, P), SIZE(ComponentFunctionUPP, 4, P), SIZE(intptr_t, 4, P),

    // Component Manager records
    AT(ComponentParameters, flags, 0, A), AT(ComponentParameters, paramSize, 1, A), AT(ComponentParameters, what, 2, A),
    AT(ComponentParameters, params, 4, P), SIZE(ComponentParameters::params[0], 4, P),
    SIZE(ComponentDescription, 20, A), AT(ComponentDescription, componentType, 0, A),
    AT(ComponentDescription, componentSubType, 4, A), AT(ComponentDescription, componentManufacturer, 8, A),
    AT(ComponentDescription, componentFlags, 12, A), AT(ComponentDescription, componentFlagsMask, 16, A),

    // Rect
    SIZE(Rect, 8, A), AT(Rect, top, 0, A), AT(Rect, left, 2, A), AT(Rect, bottom, 4, A), AT(Rect, right, 6, A),

    // PixMap
    SIZE(PixMap, 50, P), AT(PixMap, baseAddr, 0, P), AT(PixMap, rowBytes, 4, P), SIZE(PixMap::rowBytes, 2, A),
    AT(PixMap, bounds, 6, P), AT(PixMap, pmVersion, 14, P), AT(PixMap, packType, 16, P), AT(PixMap, packSize, 18, P),
    AT(PixMap, hRes, 22, P), AT(PixMap, vRes, 26, P), AT(PixMap, pixelType, 30, P), AT(PixMap, pixelSize, 32, P),
    AT(PixMap, cmpCount, 34, P), AT(PixMap, cmpSize, 36, P), AT(PixMap, pixelFormat, 38, P),
    AT(PixMap, pmTable, 42, P), AT(PixMap, pmExt, 46, P),

    // ImageDescription
    SIZE(ImageDescription, 86, P), AT(ImageDescription, idSize, 0, A), AT(ImageDescription, cType, 4, A),
    AT(ImageDescription, resvd1, 8, A), AT(ImageDescription, resvd2, 12, A), AT(ImageDescription, dataRefIndex, 14, A),
    AT(ImageDescription, version, 16, A), AT(ImageDescription, revisionLevel, 18, A),
    AT(ImageDescription, vendor, 20, A), AT(ImageDescription, temporalQuality, 24, A),
    AT(ImageDescription, spatialQuality, 28, A), AT(ImageDescription, width, 32, A),
    AT(ImageDescription, height, 34, A), AT(ImageDescription, hRes, 36, A), AT(ImageDescription, vRes, 40, A),
    AT(ImageDescription, dataSize, 44, A), AT(ImageDescription, frameCount, 48, A), AT(ImageDescription, name, 50, A),
    SIZE(ImageDescription::name, 32, A), AT(ImageDescription, depth, 82, A), AT(ImageDescription, clutID, 84, A),

    // CodecInfo ('cdci') and CodecCapabilities
    SIZE(CodecInfo, 72, A), SIZE(CodecCapabilities, 24, A), AT(CodecCapabilities, flags, 0, A),
    AT(CodecCapabilities, wantedPixelSize, 4, A), AT(CodecCapabilities, extendWidth, 6, A),
    AT(CodecCapabilities, extendHeight, 8, A), AT(CodecCapabilities, bandMin, 10, A),
    AT(CodecCapabilities, bandInc, 12, A), AT(CodecCapabilities, pad, 14, A), AT(CodecCapabilities, time, 16, A),
    AT(CodecCapabilities, flags2, 20, A),

    // procedure records
    SIZE(ICMDataProcRecord, 8, P), AT(ICMDataProcRecord, dataProc, 0, P), AT(ICMDataProcRecord, dataRefCon, 4, P),
    SIZE(ICMProgressProcRecord, 8, P), AT(ICMProgressProcRecord, refCon, 4, P),

    // CodecCompressParams
    SIZE(CodecCompressParams, 218, P), AT(CodecCompressParams, sequenceID, 0, P),
    AT(CodecCompressParams, imageDescription, 4, P), AT(CodecCompressParams, data, 8, P),
    AT(CodecCompressParams, bufferSize, 12, P), AT(CodecCompressParams, frameNumber, 16, P),
    AT(CodecCompressParams, startLine, 20, P), AT(CodecCompressParams, stopLine, 24, P),
    AT(CodecCompressParams, conditionFlags, 28, P), AT(CodecCompressParams, callerFlags, 32, P),
    AT(CodecCompressParams, capabilities, 34, P), AT(CodecCompressParams, progressProcRecord, 38, P),
    AT(CodecCompressParams, completionProcRecord, 46, P), AT(CodecCompressParams, flushProcRecord, 54, P),
    AT(CodecCompressParams, srcPixMap, 62, P), AT(CodecCompressParams, prevPixMap, 112, P),
    AT(CodecCompressParams, spatialQuality, 162, P), AT(CodecCompressParams, temporalQuality, 166, P),
    AT(CodecCompressParams, similarity, 170, P), AT(CodecCompressParams, dataRateParams, 174, P),
    AT(CodecCompressParams, reserved, 178, P), AT(CodecCompressParams, majorSourceChangeSeed, 182, P),
    AT(CodecCompressParams, minorSourceChangeSeed, 184, P), AT(CodecCompressParams, sourceData, 186, P),
    AT(CodecCompressParams, preferredPacketSizeInBytes, 190, P),
    AT(CodecCompressParams, requestedBufferWidth, 194, P), AT(CodecCompressParams, requestedBufferHeight, 198, P),
    AT(CodecCompressParams, wantedSourcePixelType, 202, P), AT(CodecCompressParams, compressedDataSize, 206, P),
    AT(CodecCompressParams, taskWeight, 210, P), AT(CodecCompressParams, taskName, 214, P),

    // CodecDecompressParams
    SIZE(CodecDecompressParams, 286, P), AT(CodecDecompressParams, sequenceID, 0, P),
    AT(CodecDecompressParams, imageDescription, 4, P), AT(CodecDecompressParams, data, 8, P),
    AT(CodecDecompressParams, bufferSize, 12, P), AT(CodecDecompressParams, frameNumber, 16, P),
    AT(CodecDecompressParams, startLine, 20, P), AT(CodecDecompressParams, stopLine, 24, P),
    AT(CodecDecompressParams, conditionFlags, 28, P), AT(CodecDecompressParams, callerFlags, 32, P),
    AT(CodecDecompressParams, capabilities, 34, P), AT(CodecDecompressParams, progressProcRecord, 38, P),
    AT(CodecDecompressParams, completionProcRecord, 46, P), AT(CodecDecompressParams, dataProcRecord, 54, P),
    AT(CodecDecompressParams, port, 62, P), AT(CodecDecompressParams, dstPixMap, 66, P),
    AT(CodecDecompressParams, maskBits, 116, P), AT(CodecDecompressParams, mattePixMap, 120, P),
    AT(CodecDecompressParams, srcRect, 124, P), AT(CodecDecompressParams, matrix, 132, P),
    AT(CodecDecompressParams, accuracy, 136, P), AT(CodecDecompressParams, transferMode, 140, P),
    AT(CodecDecompressParams, frameTime, 142, P), AT(CodecDecompressParams, reserved, 146, P),
    AT(CodecDecompressParams, matrixFlags, 150, P), AT(CodecDecompressParams, matrixType, 151, P),
    AT(CodecDecompressParams, dstRect, 152, P), AT(CodecDecompressParams, majorSourceChangeSeed, 160, P),
    AT(CodecDecompressParams, minorSourceChangeSeed, 162, P), AT(CodecDecompressParams, sourceData, 164, P),
    AT(CodecDecompressParams, maskRegion, 168, P), AT(CodecDecompressParams, wantedDestinationPixelTypes, 172, P),
    AT(CodecDecompressParams, screenFloodMethod, 176, P), AT(CodecDecompressParams, screenFloodValue, 180, P),
    AT(CodecDecompressParams, preferredOffscreenPixelSize, 184, P), AT(CodecDecompressParams, syncFrameTime, 186, P),
    AT(CodecDecompressParams, needUpdateOnTimeChange, 190, P), AT(CodecDecompressParams, enableBlackLining, 191, P),
    AT(CodecDecompressParams, needUpdateOnSourceChange, 192, P), AT(CodecDecompressParams, pad, 193, P),
    AT(CodecDecompressParams, unused, 194, P), AT(CodecDecompressParams, finalDestinationPort, 198, P),
    AT(CodecDecompressParams, requestedBufferWidth, 202, P), AT(CodecDecompressParams, requestedBufferHeight, 206, P),
    AT(CodecDecompressParams, displayableAreaOfRequestedBuffer, 210, P),
    AT(CodecDecompressParams, requestedSingleField, 218, P), AT(CodecDecompressParams, needUpdateOnNextIdle, 219, P),
    AT(CodecDecompressParams, pad2, 220, P), AT(CodecDecompressParams, bufferGammaLevel, 222, P),
    AT(CodecDecompressParams, taskWeight, 226, P), AT(CodecDecompressParams, taskName, 230, P),
    AT(CodecDecompressParams, pad3, 234, P), AT(CodecDecompressParams, destinationBufferMemoryPreference, 235, P),
    AT(CodecDecompressParams, codecBufferMemoryPreference, 236, P),
    AT(CodecDecompressParams, onlyUseCodecIfItIsInUserPreferredCodecList, 237, P),
    AT(CodecDecompressParams, mediaContextID, 238, P), AT(CodecDecompressParams, deinterlaceRequest, 254, P),
    AT(CodecDecompressParams, deinterlaceAnswer, 255, P), AT(CodecDecompressParams, pad4, 256, P),
    AT(CodecDecompressParams, reserved2, 258, P), AT(CodecDecompressParams, reserved3, 262, P),
    AT(CodecDecompressParams, reserved4, 266, P), AT(CodecDecompressParams, reserved5, 270, P),
    AT(CodecDecompressParams, reserved8, 282, P),

    // ImageSubCodecDecompressCapabilities
    SIZE(ImageSubCodecDecompressCapabilities, 32, A), AT(ImageSubCodecDecompressCapabilities, recordSize, 0, A),
    AT(ImageSubCodecDecompressCapabilities, decompressRecordSize, 4, A),
    AT(ImageSubCodecDecompressCapabilities, canAsync, 8, A), AT(ImageSubCodecDecompressCapabilities, pad0, 9, A),
    AT(ImageSubCodecDecompressCapabilities, suggestedQueueSize, 10, A),
    AT(ImageSubCodecDecompressCapabilities, canProvideTrigger, 12, A),
    AT(ImageSubCodecDecompressCapabilities, subCodecFlushesScreen, 13, A),
    AT(ImageSubCodecDecompressCapabilities, subCodecCallsDrawBandComplete, 14, A),
    AT(ImageSubCodecDecompressCapabilities, isChildCodec, 16, A),
    AT(ImageSubCodecDecompressCapabilities, subCodecIsMultiBufferAware, 19, A),
    AT(ImageSubCodecDecompressCapabilities, baseCodecShouldCallDecodeBandForAllFrames, 23, A),
    AT(ImageSubCodecDecompressCapabilities, subCodecSupportsDrawInDecodeOrder, 26, A),
    AT(ImageSubCodecDecompressCapabilities, subCodecSupportsDecodeSmoothing, 27, A),
    AT(ImageSubCodecDecompressCapabilities, pad6, 28, A),

    // ImageSubCodecDecompressRecord
    SIZE(ImageSubCodecDecompressRecord, 64, P), AT(ImageSubCodecDecompressRecord, baseAddr, 0, P),
    AT(ImageSubCodecDecompressRecord, rowBytes, 4, P), AT(ImageSubCodecDecompressRecord, codecData, 8, P),
    AT(ImageSubCodecDecompressRecord, progressProcRecord, 12, P),
    AT(ImageSubCodecDecompressRecord, dataProcRecord, 20, P),
    AT(ImageSubCodecDecompressRecord, userDecompressRecord, 28, P),
    AT(ImageSubCodecDecompressRecord, frameType, 32, P), AT(ImageSubCodecDecompressRecord, inhibitMP, 33, P),
    AT(ImageSubCodecDecompressRecord, pad, 34, P), AT(ImageSubCodecDecompressRecord, priv, 36, P),
    AT(ImageSubCodecDecompressRecord, drawBandCompleteUPP, 44, P),
    AT(ImageSubCodecDecompressRecord, drawBandCompleteRefCon, 48, P),
    AT(ImageSubCodecDecompressRecord, reserved1, 52, P), AT(ImageSubCodecDecompressRecord, reserved2, 56, P),
    AT(ImageSubCodecDecompressRecord, reserved3, 60, P),

    // result codes
    VALUE(noErr, 0), VALUE(paramErr, -50), VALUE(memFullErr, -108), VALUE(codecErr, -8960),
    VALUE(codecBadDataErr, -8969), VALUE(codecConditionErr, -8972), VALUE(uint32_t(badComponentInstance), 0x80008001),
    VALUE(uint32_t(badComponentSelector), 0x80008002),

    // selectors
    VALUE(kComponentOpenSelect, -1), VALUE(kComponentCloseSelect, -2), VALUE(kComponentCanDoSelect, -3),
    VALUE(kComponentVersionSelect, -4), VALUE(kComponentRegisterSelect, -5), VALUE(kComponentTargetSelect, -6),
    VALUE(kComponentUnregisterSelect, -7), VALUE(kComponentGetMPWorkFunctionSelect, -8),
    VALUE(kImageCodecGetCodecInfoSelect, 0x0000), VALUE(kImageCodecGetMaxCompressionSizeSelect, 0x0002),
    VALUE(kImageCodecPreCompressSelect, 0x0003), VALUE(kImageCodecBandCompressSelect, 0x0004),
    VALUE(kImageCodecRequestSettingsSelect, 0x000B), VALUE(kImageCodecGetSettingsSelect, 0x000C),
    VALUE(kImageCodecSetSettingsSelect, 0x000D), VALUE(kImageCodecPrepareToCompressFramesSelect, 0x0037),
    VALUE(kImageCodecEncodeFrameSelect, 0x0038), VALUE(kImageCodecCompleteFrameSelect, 0x0039),
    VALUE(kImageCodecProcessBetweenPassesSelect, 0x003C), VALUE(kImageCodecPreflightSelect, 0x0200),
    VALUE(kImageCodecInitializeSelect, 0x0201), VALUE(kImageCodecBeginBandSelect, 0x0202),
    VALUE(kImageCodecDrawBandSelect, 0x0203), VALUE(kImageCodecEndBandSelect, 0x0204),
    VALUE(kImageCodecQueueStartingSelect, 0x0205), VALUE(kImageCodecQueueStoppingSelect, 0x0206),

    // parameter layouts of the handlers
    VALUE(kQtProcInfoStorage, 0xF0), VALUE(kQtProcInfoStorageShort, 0x2F0), VALUE(kQtProcInfoStorageLong, 0x3F0),
    VALUE(kQtProcInfoStorageLongLong, 0xFF0), VALUE(kQtProcInfoStorage3Long, 0x3FF0),
    VALUE(kQtProcInfoEndBand, 0x3BF0), VALUE(kQtProcInfoGetMaxCompressionSize, 0x3EFF0),
    VALUE(kQtProcInfoPrepareToCompressFrames, 0x3FFF0),

    // other values
    VALUE(kQtCodecInterfaceVersion, 2), VALUE(codecCanAsync, 0x2000), VALUE(codecCanAsyncWhen, 0x10000),
    VALUE(codecWantsDestinationPixels, 0x400000), VALUE(kCodecFrameTypeKey, 1),
    VALUE(mediaSampleIsNotDependedOnByOthers, 0x08000000), VALUE(mediaSampleDoesNotDependOnOthers, 0x20000000),
    VALUE(kCFNumberSInt32Type, 3), VALUE(kQtControlInactive, 255), VALUE(kQtControlActive, 0),
    VALUE(intptr_t(kQtInFrontOfAllWindows()), -1), VALUE(QtFourCC("thng"), 0x74686E67),
    VALUE(kQtThingResourceType, 0x74686E67), VALUE(kQtEntryPointResourceType, 0x646C6C65),
    VALUE(kQtPublicResourceMapType, 0x74686E72), VALUE(kQtCodecInfoResourceType, 0x63646369),
    VALUE(kQtPixelFormatsResourceType, 0x63706978), VALUE(kQtStringResourceType, 0x53545220),
    VALUE(kQtPlatformWin32, 4), VALUE(kQtComponentHasMultiplePlatforms, 0x08), VALUE(kQtThingSize, 58),
    VALUE(kQtPlatformEntrySize, 12), VALUE(kQtPublicResourceEntrySize, 16), VALUE(kQtCodecInfoSize, 72),
};

#undef SIZE
#undef AT
#undef VALUE

// Goes through the whole table in one test and carries on after a mismatch, so a run lists all
// rows that differ. This matters with records, where one wrong field shifts those behind it: the
// pattern of failures tells a single shifted field from a record that is packed wrongly
// throughout.
TEST(QtLayout, RecordsAndValuesMatchTheHost) {
    // Pointer size alone decides; packing is not looked at. A 32-bit build that lost the 2-byte
    // packing therefore still runs the hostOnly rows, and they fail there as they should.
    const bool host = sizeof(void*) == 4;
    // Kept for the summary line alone; the verdict of the test comes from ADD_FAILURE.
    int checked = 0, failed = 0;
    for (const Row& r : kRows) {
        // On a 64-bit build the row for the size of PixMap is passed over and the one for Rect is
        // compared. Skipping comes before the count, so checked holds just the rows that were
        // really compared.
        if (r.hostOnly && !host)
            continue;
        ++checked;
        // An exact comparison with no tolerance: a record that is larger than the host's is as
        // wrong as a smaller one, since the host and the component read the same memory.
        if (r.actual != r.expected) {
            ++failed;
            // Does not end the test, unlike an ASSERT. With left declared at the wrong place the
            // text would read "Rect.left: 4, the host has 2".
            ADD_FAILURE() << r.what << ": " << r.actual << ", the host has " << r.expected;
        }
    }
    // Printed on success too, because a pass on a 64-bit build covers just part of the table; the
    // two counts show how much was left out. On a 32-bit build both counts are equal, as no row is
    // skipped there.
    std::cout << checked << " of " << std::size(kRows) << " rows checked, " << failed << " differ"
              << (host ? "" : " (the others need a 32-bit build)") << "\n";
}

} // namespace
