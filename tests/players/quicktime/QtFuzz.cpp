// libFuzzer target: image descriptions, stream headers, frames and settings
// records from a file, through the decompressor and the settings selectors.
#include <cstring>
#include <vector>

#include "FakeHost.h"
#include "QtDispatch.h"

namespace {

// Parameter block built on the stack and passed to a dispatcher as its ComponentParameters. Call
// fills three of the four slots and leaves the last at zero.
struct Packed {
    uint8_t flags;
    uint8_t paramSize;
    int16_t what;
    intptr_t params[4];
};

ComponentResult Call(ComponentResult(QTAPI* d)(ComponentParameters*, Handle), ComponentInstance c, int16_t what,
                     intptr_t a = 0, intptr_t b = 0, intptr_t x = 0) {
    // The size covers three parameters whatever the selector takes: 12 bytes with 4-byte pointers,
    // 24 with 8-byte ones.
    Packed p{0, uint8_t(3 * sizeof(intptr_t)), what, {a, b, x, 0}};
    return d(reinterpret_cast<ComponentParameters*>(&p), FakeStorage(c));
}

// Eight entries, because three bits of the mode byte index the table without a range check.
const OSType kDestinations[] = {QtFourCC("BGRA"), 24, 32, QtFourCC("2vuy"), QtFourCC("b64a"), QtFourCC("v210"),
                                QtFourCC("24BG"), QtFourCC("yuvs")};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Opened on the first input and then kept, so whatever state the component holds carries over
    // from one input to the next. Open has to precede the other selectors.
    static ComponentInstance decoder = [] {
        ComponentInstance c = FakeNewComponent(QtFourCC("imdc"), QtFourCC("ZPLN"));
        Call(QtZephlaneDecoderComponentDispatch, c, kComponentOpenSelect, reinterpret_cast<intptr_t>(c));
        return c;
    }();
    static ComponentInstance encoder = [] {
        ComponentInstance c = FakeNewComponent(QtFourCC("imco"), QtFourCC("Z8Y0"));
        Call(QtZephlaneEncoderComponentDispatch, c, kComponentOpenSelect, reinterpret_cast<intptr_t>(c));
        return c;
    }();
    if (size < 6)
        return 0;
    // Bit 7 picks the settings path, bit 6 depth 32 over 24, bits 1 to 3 the destination format
    // and bit 0 the extension type.
    const uint8_t mode = data[0];
    // Eleven bits each, so 0 to 2047 and not negative: bytes 0x80 and 0x02 give 128 + 512 = 640.
    const int16_t width = int16_t(data[1] | (data[2] & 0x07) << 8), height = int16_t(data[3] | (data[4] & 0x07) << 8);
    const size_t headerBytes = data[5];
    data += 6;
    size -= 6;
    // With 100 bytes left and a header length of 40 the frame gets 60; with 10 left the header
    // takes all and the frame is empty.
    const size_t hb = headerBytes < size ? headerBytes : size;
    const std::vector<uint8_t> header(data, data + hb), frame(data + hb, data + size);

    if (mode & 0x80) { // a settings record
        Handle h = FakeNewHandleWith(header);
        // Set comes before get, so the get call answers after the fuzzed record has been offered.
        Call(QtZephlaneEncoderComponentDispatch, encoder, 0x0D, reinterpret_cast<intptr_t>(h));
        Call(QtZephlaneEncoderComponentDispatch, encoder, 0x0C, reinterpret_cast<intptr_t>(h));
        DisposeHandle(h);
        return 0;
    }
    ImageDescriptionHandle desc = FakeNewImageDescription(width, height, (mode & 0x40) ? 32 : 24);
    FakeAddExtension(desc, QtFourCC((mode & 1) ? "strf" : "glbl"), header);
    CodecCapabilities cap{};
    CodecDecompressParams p{};
    p.imageDescription = desc;
    p.capabilities = &cap;
    // a description of more than 2^16 pixels is preflighted only: no input
    // decodes a picture that takes seconds
    const bool small = int64_t(width > 0 ? width : 1) * (height > 0 ? height : 1) <= (int64_t(1) << 16);
    // Preflight stands first in the condition, so large pictures still go through it. 256 x 256 is
    // the largest square that is also decoded.
    if (Call(QtZephlaneDecoderComponentDispatch, decoder, 0x200, reinterpret_cast<intptr_t>(&p)) == noErr && small) {
        // a destination as large as the description asks for
        const int32_t rowBytes = int32_t(width > 0 ? width : 1) * 8;
        std::vector<uint8_t> dst(size_t(rowBytes) * size_t(height > 0 ? height : 1));
        std::vector<uint8_t> copy = frame;
        // Shared by the two band calls below through drp, so it has to outlive both.
        alignas(8) uint8_t record[28] = {};
        p.bufferSize = int32_t(copy.size());
        p.dstPixMap.pixelFormat = kDestinations[(mode >> 1) & 7];
        ImageSubCodecDecompressRecord drp{};
        drp.baseAddr = reinterpret_cast<Ptr>(dst.data());
        drp.rowBytes = rowBytes;
        drp.codecData = reinterpret_cast<Ptr>(copy.data());
        drp.userDecompressRecord = record;
        if (Call(QtZephlaneDecoderComponentDispatch, decoder, 0x202, reinterpret_cast<intptr_t>(&p),
                 reinterpret_cast<intptr_t>(&drp)) == noErr)
            Call(QtZephlaneDecoderComponentDispatch, decoder, 0x203, reinterpret_cast<intptr_t>(&drp));
    }
    FakeDisposeImageDescription(desc);
    return 0;
}
