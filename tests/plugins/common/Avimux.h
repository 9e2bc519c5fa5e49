#pragma once
// AVI files written by GStreamer's avimux through gst-launch-1.0: its idx1
// offsets count from the start of the file. Our compressed frames go in
// through multifilesrc as a format avimux takes (the stream header as its
// codec data, behind the bitmap header); the video FourCC is set back to
// ours afterwards. With audio, test tones of 16-bit stereo at 8 kHz beside
// them. POSIX hosts only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AviPatch.h"

namespace zltest {

// gst-launch-1.0 and the elements the files need are installed.
inline bool AvimuxAvailable() {
    return std::system("gst-inspect-1.0 avimux >/dev/null 2>&1 && gst-inspect-1.0 multifilesrc >/dev/null 2>&1 && "
                       "gst-inspect-1.0 audiotestsrc >/dev/null 2>&1") == 0;
}

// Writes folder/name.avi; "" when written, else what went wrong. The bytes
// of the audio chunks in file order go to audio when it is given.
inline std::string WriteWithAvimux(const std::string& folder, const std::string& name,
                                   const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint8_t>& header,
                                   int32_t width, int32_t height, uint32_t fourcc, std::vector<uint8_t>* audio) {
    for (size_t i = 0; i < frames.size(); ++i)
        if (!SaveFile(folder + "/" + name + "-" + std::to_string(i) + ".bin", frames[i]))
            return "cannot write the frames";
    std::string hex;
    char digits[3];
    for (uint8_t v : header) {
        std::snprintf(digits, sizeof digits, "%02x", v);
        hex += digits;
    }
    const std::string path = folder + "/" + name + ".avi", log = folder + "/" + name + ".log";
    std::string command = "gst-launch-1.0 -q multifilesrc location='" + folder + "/" + name +
                          "-%d.bin' index=0 stop-index=" + std::to_string(frames.size() - 1) +
                          " caps='video/x-huffyuv,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                          ",framerate=25/1,codec_data=(buffer)" + hex +
                          "' ! identity single-segment=true ! avimux name=mux ! filesink location='" + path + "'";
    if (audio)
        command += " audiotestsrc num-buffers=4 samplesperbuffer=400 ! audio/x-raw,format=S16LE,rate=8000,channels=2 "
                   "! mux.";
    command += " >'" + log + "' 2>&1";
    if (std::system(command.c_str()) != 0)
        return "gst-launch-1.0 failed, see " + log;
    std::vector<uint8_t> b = LoadFile(path);
    std::vector<uint64_t> strh = ChunksOf(b, "strh"), strf = ChunksOf(b, "strf"), idx1 = ChunksOf(b, "idx1");
    if (strh.empty() || strf.empty() || idx1.empty())
        return "avimux wrote no strh, strf or idx1";
    Put32(b, strh[0] + 8 + 4, fourcc);
    Put32(b, strf[0] + 8 + 16, fourcc);
    if (audio) {
        audio->clear();
        std::string error;
        for (const WalkedChunk& c : WalkAll(b, &error))
            if (c.id == "01wb")
                audio->insert(audio->end(), b.begin() + std::ptrdiff_t(c.offset + 8),
                              b.begin() + std::ptrdiff_t(c.offset + 8 + c.size));
        if (audio->empty())
            return "avimux wrote no audio";
    }
    return SaveFile(path, b) ? "" : "cannot write " + path;
}

} // namespace zltest
