// The fake host built for Windows: loads ExporterZephlane.prm as Premiere
// does, finds its export by name and exports a clip with audio through it.
#include <windows.h>

#include "AviReader.h"
#include "ExportHost.h"
#include "ExporterParams.h"
#include "Riff.h"
#include "TestMedia.h"
#include "WindowsCheck.h"
#include "ZephlaneCodec.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace wincheck;

int main() {
    HMODULE module = LoadBesideProgram(L"ExporterZephlane.prm");
    Expect(module != nullptr, "the plug-in loads");
    if (!module)
        return 1;
    // The lookup needs the exact undecorated name. Going through void* avoids compiler warnings
    // about casting between unrelated function types.
    auto entry = reinterpret_cast<ExportEntryFunc>(reinterpret_cast<void*>(GetProcAddress(module, "xSDKExport")));
    Expect(entry != nullptr, "xSDKExport is exported by name");
    if (!entry)
        return 1;

    const int32_t width = 64, height = 32;
    {
        // The host lives in an inner block so that it is destroyed before FreeLibrary unmaps the
        // code its entry pointer refers to.
        ExportHost host;
        host.entry = entry;
        host.outputPath = TempPath("windows_export.avi");
        host.source[0].value.mInt32 = width;
        host.source[1].value.mInt32 = height;
        host.source[2].value.mInt64 = host.ticksPerSecond / 25;
        host.source[8].value.mInt32 = kPrAudioChannelType_Stereo;
        host.source[9].value.mFloat64 = 48000;
        Expect(host.startup() == 0, "exSelStartup");
        Expect(host.beginInstance() == 0 && host.instance, "exSelBeginInstance");
        Expect(host.generateDefaults() == 0, "exSelGenerateDefaultParams");
        Expect(host.postProcess() == 0, "exSelPostProcessParams");
        // An unknown selector must be turned down before its parameter is used, as that is null
        // here.
        Expect(host.call(15, nullptr) == exportReturn_Unsupported, "unknown selector");

        const TestFrames photos = LoadFrames(width, height, 2);
        for (const auto& bgra : photos.bgra)
            host.frames.push_back({PrPixelFormat_BGRA_4444_8u, width * 4, bgra});
        // Each run is a frame index and a length: 2 + 1 + 27 gives the 30 frames exported below.
        // Output frame 1 repeats frame 0, and output frame 2 is the first to show the second
        // photograph.
        host.runs = {{0, 2}, {1, 1}, {0, 27}};
        // The log has to be switched on before the export, or the check for the .log file fails.
        host.setInt(ZL_PARAM_EXPORT_LOG, 1);
        Expect(host.exportFile(0, 30 * (host.ticksPerSecond / 25), true) == 0, "exSelExport");

        const std::vector<uint8_t> bytes = ReadBytes(host.outputPath);
        fileio::MemoryFile file(bytes);
        AviReader reader;
        Expect(reader.parse(file, false) && reader.streamCount() == 2, "the AVI holds video and audio");
        // Expect does not stop the program, so the stream count is tested again before the streams
        // are used.
        if (reader.streamCount() == 2) {
            const AviStream& video = reader.stream(0);
            const auto& entries = video.useOpenDmlIndex ? video.openDmlIndex : video.idx1Index;
            // A repeated frame is stored as an entry of size 0 that is not a key frame, so the
            // entry count still equals the frame count.
            Expect(entries.size() == 30 && entries[1].size == 0 && !entries[1].key, "30 chunks, repeats empty");
            ZephlaneCodec codec;
            const std::vector<uint8_t> header = video.formatExtra();
            ZephlaneFrameTypeEx out{0, 0, 254, 1, ZEPHLANE_FORMAT_BGRX, 0, 0, 0, 0};
            // The decoder is set up from the header stored in the stream format, which must happen
            // before the first decompress call.
            codec.decompressBegin(header.data(), int32_t(header.size()), reinterpret_cast<ZephlaneFrameType*>(&out));
            std::vector<uint8_t> picture(size_t(width) * height * 4);
            ZephlanePlanes planes{};
            // The row stride is 64 * 4 = 256 bytes and the whole picture 256 * 32 = 8192.
            planes.plane[0] = {picture.data(), width * 4, int32_t(picture.size())};
            bool exact = true;
            // Entry 1 is skipped because it is empty; entries 0 and 2 carry the two different
            // photographs.
            for (size_t i : {size_t(0), size_t(2)}) {
                codec.decompress(bytes.data() + entries[i].position, int32_t(entries[i].size), &planes);
                const std::vector<uint8_t>& want = photos.bgra[i == 0 ? 0 : 1];
                // Only blue, green and red are compared, since the fourth byte of BGRX carries no
                // picture data.
                for (size_t p = 0; p < picture.size(); p += 4)
                    exact = exact && std::memcmp(&picture[p], &want[p], 3) == 0;
            }
            Expect(exact, "the frames decode bit-exactly");
            const AviStream& audio = reader.stream(1);
            // 30 frames at 25 fps last 1.2 seconds, and 1.2 * 48000 is 57600.
            Expect(audio.header.dwLength == 57600, "the audio stream holds every sample frame");
        }
        Expect(!ReadBytes(host.outputPath + ".log").empty(), "the export log beside the file");
        // The instance ends before the shutdown, and both need the module still loaded.
        Expect(host.endInstance() == 0, "exSelEndInstance");
        Expect(host.shutdown() == 0, "exSelShutdown");
        std::remove(host.outputPath.c_str());
        std::remove((host.outputPath + ".log").c_str());
    }
    FreeLibrary(module);
    return failures == 0 ? 0 : 1;
}
