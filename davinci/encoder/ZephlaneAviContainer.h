// The AVI container: one video track of the encoder's packets and any number
// of audio tracks of uncompressed samples, written through the AVI writer.
#pragma once

#include "host/HostApi.h"

#include "FileIO.h"

#include <cstdint>
#include <memory>
#include <vector>

class AviWriter;
// Needed before its definition because the track writer's constructor takes a pointer to it.
class ZephlaneAviContainer;

class ZephlaneAviTrackWriter final : public IOPlugin::IPluginTrackBase, public IOPlugin::IPluginTrackWriter {
public:
    ZephlaneAviTrackWriter(ZephlaneAviContainer* container, uint64_t stream, bool isVideo);
    int32_t handleMessage(uint32_t message, va_list* args) override;
    int32_t writeSample(const IOPlugin::HostBufferRef& buffer) override;

private:
    // The number addStream() returned, passed back with each buffer.
    uint64_t m_stream;
    bool m_isVideo;
};

class ZephlaneAviContainer final : public IOPlugin::IPluginContainerRef {
public:
    ZephlaneAviContainer();
    ~ZephlaneAviContainer() override;

    // Public for the track writers, which hand over their own stream number.
    int32_t writeVideoChunk(uint64_t stream, const IOPlugin::HostBufferRef& buffer);
    int32_t writeAudioChunk(uint64_t stream, const IOPlugin::HostBufferRef& buffer);

protected:
    int32_t init(const IOPlugin::HostPropertyCollectionRef& properties) override;
    int32_t openOutput(const IOPlugin::HostPropertyCollectionRef& properties) override;
    int32_t addTrack(const IOPlugin::HostPropertyCollectionRef& track, const IOPlugin::HostPropertyCollectionRef& codec,
                     IOPlugin::IPluginObjRef*& out) override;
    int32_t finalize() override;

private:
    // Also clears m_headerWritten, so tracks can be added again.
    void resetWriter();
    int32_t writeChunk(uint64_t stream, const IOPlugin::HostBufferRef& buffer, bool isVideo);

    // Each stored track pointer stands for one reference, which finalize() gives back.
    ZephlaneAviTrackWriter* m_videoTrack = nullptr;
    std::vector<ZephlaneAviTrackWriter*> m_audioTracks;
    // Declared before m_writer and so destroyed after it; the writer is made over this file.
    fileio::NativeFile m_file;
    std::unique_ptr<AviWriter> m_writer;
    // True from a successful openOutput() until the next reset; addTrack() refuses meanwhile.
    bool m_headerWritten = false;
};

int32_t RegisterContainer(const IOPlugin::HostListRef& list);
