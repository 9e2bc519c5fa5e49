// Windows: writes the single-segment sample through WinFile, then reads it
// back with the system's AVIFile library: stream info, frame count and every
// chunk byte for byte.
#include <windows.h>
#include <vfw.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AviSamples.h"

namespace {
int failures = 0;
// Reports and carries on instead of stopping, so one run lists the result of each check it
// reaches; the count decides the exit code at the end.
void Check(bool ok, const char* what) {
    std::fputs(ok ? "ok   " : "FAIL ", stdout);
    std::fputs(what, stdout);
    std::fputs("\n", stdout);
    if (!ok)
        ++failures;
}
} // namespace

int main() {
    char folder[MAX_PATH] = {};
    // The call returns 0 on failure and a length beyond the buffer when the path does not fit. On
    // success the path ends in a backslash, so the folder name is appended directly.
    DWORD n = GetTempPathA(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH)
        return 2;
    // The process id keeps two runs at the same time out of each other's folder.
    std::string dir = std::string(folder) + "zl_avifil_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    const zltest::AviSample& sample = zltest::kAviSamples[1];  // video and 16-bit stereo PCM
    std::vector<std::vector<uint8_t>> frames;
    std::string error = zltest::WriteAviSample(sample, dir, &frames);
    if (!error.empty()) {
        std::fputs(error.c_str(), stdout);
        return 1;
    }
    std::string path = dir + "\\" + sample.name;
    // The library must be initialised before any other AVIFile call, and AVIFileExit balances it
    // below.
    AVIFileInit();
    PAVIFILE file = nullptr;
    // A failed open leaves file null, and the checks that need it are skipped; the failure is
    // already counted.
    Check(AVIFileOpenA(&file, path.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) == 0, "AVIFileOpen");
    if (file) {
        AVIFILEINFOA info{};
        Check(AVIFileInfoA(file, &info, sizeof info) == 0, "AVIFileInfo");
        Check(info.dwStreams == 2, "two streams");
        Check(info.dwWidth == zltest::kSampleWidth && info.dwHeight == zltest::kSampleHeight, "file frame size");
        Check(info.dwLength == zltest::kSampleFrames, "file length");
        PAVISTREAM video = nullptr;
        Check(AVIFileGetStream(file, &video, streamtypeVIDEO, 0) == 0, "video stream");
        if (video) {
            AVISTREAMINFOA si{};
            Check(AVIStreamInfoA(video, &si, sizeof si) == 0, "AVIStreamInfo");
            Check(si.fccHandler == mmioFOURCC('Z', '8', 'R', 'G'), "FourCC Z8RG");
            Check(si.dwRate == zltest::kSampleRate && si.dwScale == 1, "frame rate");
            Check(AVIStreamLength(video) == zltest::kSampleFrames, "frame count");
            LONG formatSize = 0;
            AVIStreamFormatSize(video, 0, &formatSize);
            // 40 bytes of bitmap header, then 32 bytes of codec stream header, which starts with
            // its own mark at offset 40.
            Check(formatSize == 40 + 32, "format with the stream header");
            std::vector<uint8_t> format(size_t(formatSize > 0 ? formatSize : 1));
            AVIStreamReadFormat(video, 0, format.data(), &formatSize);
            Check(std::memcmp(format.data() + 40, "ZPLN", 4) == 0, "stream header behind the bitmap header");
            // A wrong frame count clears the flag at once, and the loop then never starts.
            bool same = frames.size() == size_t(zltest::kSampleFrames);
            for (LONG i = 0; same && i < LONG(frames.size()); ++i) {
                // The 16 spare bytes let a chunk that is slightly too long be read, so that it
                // fails on the length comparison.
                std::vector<uint8_t> buf(frames[size_t(i)].size() + 16);
                LONG bytes = 0, samples = 0;
                // The order of the conditions matters: the length is compared before the bytes,
                // which keeps memcmp inside both buffers.
                if (AVIStreamRead(video, i, 1, buf.data(), LONG(buf.size()), &bytes, &samples) != 0 ||
                    size_t(bytes) != frames[size_t(i)].size() ||
                    std::memcmp(buf.data(), frames[size_t(i)].data(), size_t(bytes)) != 0)
                    same = false;
                if (!AVIStreamIsKeyFrame(video, i))
                    same = false;
            }
            Check(same, "every frame byte for byte, each a key frame");
            AVIStreamRelease(video);
        }
        PAVISTREAM audio = nullptr;
        Check(AVIFileGetStream(file, &audio, streamtypeAUDIO, 0) == 0, "audio stream");
        if (audio) {
            // 10 * 48000 / 25 = 19200 sample frames; the multiplication comes first so that
            // nothing is lost in the division.
            Check(AVIStreamLength(audio) == LONG(zltest::kSampleFrames * zltest::kSampleAudioRate / zltest::kSampleRate),
                  "audio sample frames");
            WAVEFORMATEX wf{};
            // Caps the read at the plain structure, even if the stored format is longer.
            LONG size = sizeof wf;
            AVIStreamReadFormat(audio, 0, &wf, &size);
            Check(wf.nChannels == 2 && wf.wBitsPerSample == 16 && wf.nSamplesPerSec == zltest::kSampleAudioRate,
                  "audio format");
            AVIStreamRelease(audio);
        }
        // Streams are released before their file, and the file before the library is closed.
        AVIFileRelease(file);
    }
    AVIFileExit();
    // Deleting works only once the file is no longer held open, and the folder can be removed only
    // when it is empty.
    DeleteFileA(path.c_str());
    RemoveDirectoryA(dir.c_str());
    return failures ? 1 : 0;
}
