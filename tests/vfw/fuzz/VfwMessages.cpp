/*
 * Turns a byte string into a series of driver messages, and makes starting byte strings of the
 * same layout. RunMessages cuts its input into three choice bytes, a format header and a coded
 * frame, sends them to a decoder, then offers the same header to an encoder as its output format.
 * Its instances outlive the call, so state from one input can carry over to the next. MessageSeeds
 * compresses small pictures with instances of its own and packs the results so that RunMessages
 * reads them back as valid frames.
 */
#include "VfwMessages.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "VfwCodecInstance.h"
#include "VfwFormatTable.h"

namespace vfw {

namespace {

// Closes an instance through the driver's close message, not with delete; unique_ptr skips the
// call for a null pointer.
struct Closer {
    void operator()(VfwCodecInstance* p) const { Dispatch(p, kDrvClose, 0, 0); }
};
using Instance = std::unique_ptr<VfwCodecInstance, Closer>;

Instance Open(uint32_t fourcc) {
    IcOpen o{};
    o.fccType = kFccVidc;
    o.fccHandler = fourcc;
    return Instance(OpenInstance(&o));
}

Lresult Send(VfwCodecInstance* in, uint32_t msg, const void* a, const void* b) {
    return Dispatch(in, msg, reinterpret_cast<Lparam>(a), reinterpret_cast<Lparam>(b)).result;
}

// outputs an application may ask for
struct OutputChoice {
    uint32_t fourcc;
    uint16_t bits;
};
// The second input byte indexes this table, and MessageSeeds relies on the order too. Values 0 to
// 7 pick an entry; from 8 on, the decoder is asked for its own format.
constexpr OutputChoice kOutputs[] = {
    {kBiRgb, 24}, {kBiRgb, 32}, {MakeFourCC('Y', 'U', 'Y', '2'), 16}, {MakeFourCC('H', 'D', 'Y', 'C'), 16},
    {FourCCBytes(0x59, 0x38, 0x20, 0x20), 8}, {MakeFourCC('v', '2', '1', '0'), 20},
    {MakeFourCC('B', 'G', 'R', '0'), 48}, {MakeFourCC('Y', 'V', '1', '2'), 12},
};

// The largest picture decoded or compressed, 8 bytes a pixel of at most 2^16
// pixels: a header that declares a larger frame still goes through every
// query, but no buffer is made for it, so no input takes seconds.
constexpr uint64_t kMaxPicture = uint64_t(8) << 16;

} // namespace

// Layout: byte 0 picks the variant, byte 1 the output and byte 2 the number of bytes after the
// header; then come header, extra bytes and frame. A third byte of 32 gives a format of 40 + 32 =
// 72 bytes. Input too short for a whole header is ignored.
void RunMessages(const uint8_t* data, size_t size) {
    if (size < 3 + kBitmapHeaderSize)
        return;
    static const auto variants = BuildCodecVariants();
    const size_t variantIndex = data[0] % variants.size();
    const uint8_t outputChoice = data[1];
    // Clamped to what the input holds: if byte 2 says 200 but 50 bytes follow the header, all 50
    // become format and the frame is empty.
    const size_t extra = std::min<size_t>(data[2], size - 3 - kBitmapHeaderSize);
    std::vector<uint8_t> format(kBitmapHeaderSize + extra);
    std::memcpy(format.data(), data + 3, format.size());
    auto* in = reinterpret_cast<BitmapInfoHeader*>(format.data());
    // Overwrites the size from the input, so the header never claims more bytes than the buffer
    // has.
    in->biSize = uint32_t(format.size());
    const uint8_t* frame = data + 3 + format.size();
    const size_t frameSize = size - 3 - format.size();

    // one instance per variant for the whole run, as a host keeps them
    static Instance decoder = Open(kFccGeneric);
    static std::vector<Instance> encoders(variants.size());
    Instance& encoder = encoders[variantIndex];
    if (!encoder)
        encoder = Open(variants[variantIndex].fourcc);

    BitmapInfoHeader out{};
    const bool offered = outputChoice >= std::size(kOutputs);
    Send(decoder.get(), kIcmDecompressQuery, in, nullptr);
    if (offered) {
        if (Send(decoder.get(), kIcmDecompressGetFormat, in, &out) != kIcerrOk)
            return;
    } else {
        out = *in;
        out.biSize = kBitmapHeaderSize;
        out.biCompression = kOutputs[outputChoice].fourcc;
        out.biBitCount = kOutputs[outputChoice].bits;
        out.biSizeImage = 0;
    }
    // The casts turn a negative width into a large one and multiply in 64 bits: -1 by 1 gives
    // about 34 billion, far over the limit, while 64 by 32 gives 16384.
    const uint64_t picture = uint64_t(uint32_t(out.biWidth)) * AbsHeight(&out) * 8;
    if (Send(decoder.get(), kIcmDecompressQuery, in, &out) == kIcerrOk && picture <= kMaxPicture) {
        // the application's buffer holds what the offered header says, or a
        // whole picture of 8 bytes a pixel
        std::vector<uint8_t> pixels(offered ? out.biSizeImage : size_t(picture));
        if (!offered)
            out.biSizeImage = uint32_t(pixels.size());
        std::vector<uint8_t> coded(frame, frame + frameSize);
        IcDecompress d{};
        d.lpbiInput = in;
        d.lpInput = coded.data();
        d.lpbiOutput = &out;
        d.lpOutput = pixels.data();
        // The decoder must see the real length of the frame, not the one the input claims. The
        // claimed value is put back afterwards, because the encoder gets this header next.
        const uint32_t keep = in->biSizeImage;
        in->biSizeImage = uint32_t(frameSize);
        if (!coded.empty() && !pixels.empty() && Send(decoder.get(), kIcmDecompressBegin, in, &out) == kIcerrOk) {
            // The second decode runs on the state and pixels that the first one left.
            Send(decoder.get(), kIcmDecompress, &d, nullptr);
            Send(decoder.get(), kIcmDecompress, &d, nullptr);
        }
        in->biSizeImage = keep;
        // Sent even if the begin failed or was skipped, so the end message is also tried without a
        // running session.
        Send(decoder.get(), kIcmDecompressEnd, nullptr, nullptr);
    }

    // the same header as an application's compressed output format
    BitmapInfoHeader raw = *in;
    raw.biSize = kBitmapHeaderSize;
    // The modulo maps large choices back into the table: 255 asked the decoder for its own format,
    // but here gives entry 7.
    raw.biCompression = kOutputs[outputChoice % std::size(kOutputs)].fourcc;
    raw.biBitCount = kOutputs[outputChoice % std::size(kOutputs)].bits;
    Send(encoder.get(), kIcmCompressQuery, &raw, in);
    Send(encoder.get(), kIcmCompressGetSize, &raw, in);
    if (uint64_t(uint32_t(raw.biWidth)) * AbsHeight(&raw) * 8 <= kMaxPicture &&
        Send(encoder.get(), kIcmCompressBegin, &raw, in) == kIcerrOk) {
        std::vector<uint8_t> pixels(size_t(uint32_t(raw.biWidth)) * AbsHeight(&raw) * 8);
        // Set before the size query, whose answer becomes the capacity of the coded buffer.
        raw.biSizeImage = uint32_t(pixels.size());
        const Lresult max = Send(encoder.get(), kIcmCompressGetSize, &raw, in);
        if (max > 0) {
            std::vector<uint8_t> coded(static_cast<size_t>(max));
            // The compressor gets a copy to write its output header into, so format keeps the
            // input's bytes.
            std::vector<uint8_t> outFormat(format);
            IcCompress c{};
            c.lpbiInput = &raw;
            c.lpInput = pixels.data();
            c.lpbiOutput = reinterpret_cast<BitmapInfoHeader*>(outFormat.data());
            c.lpOutput = coded.data();
            Send(encoder.get(), kIcmCompress, &c, nullptr);
        }
        Send(encoder.get(), kIcmCompressEnd, nullptr, nullptr);
    }
}

// Each source that compresses gives three seeds, so seven sources make at most 21; one that fails
// is left out. The height of -16 covers a top-down picture.
std::vector<std::vector<uint8_t>> MessageSeeds() {
    struct Source {
        const char* variant;
        uint32_t fourcc;
        uint16_t bits;
        int32_t width, height;
    } sources[] = {
        {"Z8RG", kBiRgb, 24, 64, 32},
        {"Z8RA", kBiRgb, 32, 40, -16},
        {"Z8Y2", MakeFourCC('Y', 'U', 'Y', '2'), 16, 32, 24},
        {"Z8Y0", MakeFourCC('Y', 'V', '1', '2'), 12, 32, 32},
        {"Z8G0", FourCCBytes(0x59, 0x38, 0x20, 0x20), 8, 30, 28},
        {"Z0RG", MakeFourCC('B', 'G', 'R', '0'), 48, 16, 16},
        {"Z0Y2", MakeFourCC('v', '2', '1', '0'), 20, 48, 8},
    };
    std::vector<std::vector<uint8_t>> seeds;
    uint8_t variantIndex = 0;
    const auto variants = BuildCodecVariants();
    for (const Source& s : sources) {
        const uint32_t f = MakeFourCC(s.variant[0], s.variant[1], s.variant[2], s.variant[3]);
        // The position found here becomes the first seed byte, which RunMessages looks up in a
        // list built by the same function.
        for (size_t i = 0; i < variants.size(); ++i)
            if (variants[i].fourcc == f)
                variantIndex = uint8_t(i);
        Instance enc = Open(f);
        BitmapInfoHeader in{40, s.width, s.height, 1, s.bits, s.fourcc, 0, 0, 0, 0, 0};
        // 72 bytes match the seed's third byte of 32 after a 40-byte header; the alignment allows
        // the cast to a header below.
        alignas(8) uint8_t format[72] = {};
        if (Send(enc.get(), kIcmCompressGetFormat, &in, format) != kIcerrOk)
            continue;
        std::vector<uint8_t> pixels(size_t(uint32_t(s.width)) * AbsHeight(&in) * 8);
        // A repeating ramp, 0, 1, 3, 5 and so on, that wraps at 256, so the coder gets varied data
        // that is the same in every run.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 13 / 7);
        in.biSizeImage = uint32_t(pixels.size());
        auto* out = reinterpret_cast<BitmapInfoHeader*>(format);
        std::vector<uint8_t> coded(out->biSizeImage);
        IcCompress c{};
        c.lpbiInput = &in;
        c.lpInput = pixels.data();
        c.lpbiOutput = out;
        c.lpOutput = coded.data();
        if (Send(enc.get(), kIcmCompress, &c, nullptr) != kIcerrOk)
            continue;
        // 255 decodes to the format the decoder offers, 0 to 24-bit RGB and 2 to YUY2.
        for (uint8_t output : {uint8_t(255), uint8_t(0), uint8_t(2)}) {
            std::vector<uint8_t> seed = {variantIndex, output, 32};
            seed.insert(seed.end(), format, format + 72);
            // biSizeImage is read again after the compress: before it sized the buffer, now it
            // says how many coded bytes to keep.
            seed.insert(seed.end(), coded.begin(), coded.begin() + out->biSizeImage);
            seeds.push_back(std::move(seed));
        }
    }
    return seeds;
}

} // namespace vfw
