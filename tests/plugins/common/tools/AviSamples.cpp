/*
 * Compresses a computed moving picture frame by frame and stores it through AviWriter, with PCM
 * audio chunks interleaved when the table entry has channels. The order of calls matters: limits
 * and streams are set up first, then the header is written, then the chunks, then finalize. The
 * compressed frames can be handed back to the caller, so that a reader of the file can be checked
 * against them byte for byte.
 */
#include "AviSamples.h"

#include <exception>

#include "AviWriter.h"
#include "ZephlaneCodec.h"

namespace zltest {

// A mask has one bit per channel: 3 sets two bits for stereo, 0x3F six bits for the 5.1 entry.
// Keep the order, since the AVIFile check picks entry 1 by index.
const AviSample kAviSamples[4] = {
    {"video.avi", 0, 0, 0, false},
    {"video_pcm16.avi", 2, 16, 3, false},
    {"video_pcm24_51.avi", 6, 24, 0x3F, false},
    {"segments.avi", 2, 16, 3, true},
};

// Whatever derives from std::exception ends up as the returned text. frames may be null; otherwise
// the new frames are appended behind what it already holds.
std::string WriteAviSample(const AviSample& s, const std::string& folder, std::vector<std::vector<uint8_t>>* frames) {
    try {
        ZephlaneCodec codec;
        ZephlaneFrameType input{kSampleWidth, kSampleHeight, ZEPHLANE_FORMAT_BGRX};
        ZephlaneFrameType compressed{0, 0, ZEPHLANE_FORMAT_COMP_RGB};
        int32_t maxSize = 0;
        // maxSize comes back from this call and sizes the output buffer below; the returned header
        // becomes part of the video format.
        ZephlaneStreamHeader header = codec.compressBegin(&input, &compressed, &maxSize);
        // The planes are asked for twice: with a null base just to learn the size, then with the
        // aligned buffer to get the layout used for the pixels.
        ZephlanePlanes sizes = codec.initPlanesCommon(&input, nullptr);
        std::vector<uint8_t> pixels(size_t(sizes.plane[0].size) + 64);
        // Rounds up to a multiple of 32: an address ending in 0x05 moves to 0x20. That costs 31
        // bytes at most, which the 64 spare bytes cover.
        void* base = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(pixels.data()) + 31) & ~uintptr_t(31));
        ZephlanePlanes planes = codec.initPlanesCommon(&input, base);
        std::vector<uint8_t> frame(static_cast<size_t>(maxSize));

        fileio::NativeFile file;
        std::string path = folder;
        path += "/";
        path += s.name;
        if (!file.open(path, fileio::kOpenRead | fileio::kOpenWrite))
            return path.insert(0, "cannot create ");
        AviWriter avi(file);
        if (s.segments)
            avi.setLimits(300000, 330000, 1u << 20);
        uint64_t v = avi.addStream(FourCC("vids"));
        avi.stream(v).setupVideo(kSampleWidth, kSampleHeight, 24, FourCC("Z8RG"), kSampleRate, 1,
                                 uint32_t(kSampleWidth * kSampleHeight * 3), header.data, uint32_t(header.size));
        avi.setVideoInfo(kSampleWidth, kSampleHeight, 1000000 / kSampleRate);
        uint64_t a = 0;
        // Bits round up to whole bytes: 6 channels of 24 bits give 18, stereo of 16 bits gives 4.
        uint32_t blockAlign = uint32_t(s.channels) * ((s.bits + 7u) / 8);
        if (s.channels) {
            a = avi.addStream(FourCC("auds"));
            avi.stream(a).setupAudio(1, s.channels, kSampleAudioRate, s.bits, s.channelMask);
        }
        avi.writeHeader();
        // 48000 / 25 = 1920 divides without remainder, so audio and video stay equally long.
        const uint32_t samplesPerFrame = kSampleAudioRate / kSampleRate;
        std::vector<uint8_t> audio(samplesPerFrame * blockAlign);
        auto* px = static_cast<uint8_t*>(base);
        for (int f = 0; f < kSampleFrames; ++f) {
            for (int y = 0; y < kSampleHeight; ++y)
                for (int x = 0; x < kSampleWidth; ++x) {
                    uint8_t* p = px + size_t(y) * size_t(planes.plane[0].stride) + size_t(x) * 4;
                    for (int c = 0; c < 4; ++c)
                        p[c] = SamplePixel(f, x, y, c);
                }
            int32_t size = codec.compress(&planes, frame.data());
            if (frames)
                frames->emplace_back(frame.begin(), frame.begin() + size);
            avi.writeChunk(v, frame.data(), uint32_t(size), 1, true);
            if (s.channels) {
                // The pattern shifts with the frame number, so a chunk read in place of its
                // neighbour shows up.
                for (size_t i = 0; i < audio.size(); ++i)
                    audio[i] = uint8_t(i * 5 + size_t(f));
                avi.writeChunk(a, audio.data(), uint32_t(audio.size()), samplesPerFrame, false);
            }
        }
        avi.finalize();
        codec.compressEnd();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace zltest
