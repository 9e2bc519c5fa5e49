// Image decompressor: the subcodec selectors called by the base decompressor.
#include <array>
#include <cstring>

#include "QtCodecInstance.h"

namespace {

// Size of the bitmap header that precedes the stream header in 'strf'; a 52-byte extension leaves
// 12 bytes of stream header.
constexpr int32_t kBitmapHeaderBytes = 40;
constexpr int32_t kCapabilityFlags = codecCanAsync | codecCanAsyncWhen | codecWantsDestinationPixels;

QtDecoderInstance* Decoder(Handle storage) {
    return reinterpret_cast<QtDecoderInstance*>(storage);
}

bool SameType(const ZephlaneFrameType& a, const ZephlaneFrameType& b) {
    return a.width == b.width && a.height == b.height && a.format == b.format;
}

// Finds the stream header: behind the bitmap header of 'strf', else 'glbl'.
bool GetCompressedFormat(ImageDescriptionHandle desc, Handle* extension, const uint8_t** header, int32_t* size) {
    *extension = nullptr;
    Handle ext = nullptr;
    int32_t offset = 0;
    // A 'strf' that is present but too short fails the lookup at once; 'glbl' is tried only when
    // there is no 'strf'. On success the caller owns the extension handle and must keep it as long
    // as it uses header, which points into its block.
    if (GetImageDescriptionExtension(desc, &ext, int32_t(QtFourCC("strf")), 1) == noErr && ext) {
        if (!*ext || GetHandleSize(ext) < kBitmapHeaderBytes) {
            DisposeHandle(ext);
            return false;
        }
        offset = kBitmapHeaderBytes;
    } else {
        // Cleared so that the check below sees only what the second lookup returned.
        ext = nullptr;
        if (GetImageDescriptionExtension(desc, &ext, int32_t(QtFourCC("glbl")), 1) != noErr || !ext)
            return false;
        if (!*ext) {
            DisposeHandle(ext);
            return false;
        }
    }
    *extension = ext;
    *header = reinterpret_cast<const uint8_t*>(*ext) + offset;
    *size = GetHandleSize(ext) - offset;
    return true;
}

// Without a pixel format the depth itself serves as the code, so a 32-bit map yields 32.
OSType DestinationPixelFormat(const PixMap& pm) {
    return pm.pixelFormat ? pm.pixelFormat : OSType(uint16_t(pm.pixelSize));
}

} // namespace

// Prepares for a new image description: drops the old stream header, finds the new one, and lists
// for the host the pixel types the core can decode it to, best first.
ComponentResult QTAPI Preflight(Handle storage, CodecDecompressParams* params) {
    QtDecoderInstance* d = Decoder(storage);
    zephlane_decompress_end(d->handle);
    // Makes the next DrawBand begin again with the new header, even if the frame type is
    // unchanged.
    d->begun = false;
    if (d->extension) {
        DisposeHandle(d->extension);
        d->extension = nullptr;
    }
    d->header = nullptr;
    d->headerSize = 0;
    if (!params || !params->imageDescription || !*params->imageDescription || !d->wantedTypes || !*d->wantedTypes)
        return codecConditionErr;
    if (!GetCompressedFormat(params->imageDescription, &d->extension, &d->header, &d->headerSize))
        return codecConditionErr;

    ZephlaneFrameType output{0, 0, 0}, compressed{0, 0, 0};
    if (zephlane_decompress_query(d->handle, d->header, d->headerSize, &output, &compressed) != ZEPHLANE_OK)
        return codecConditionErr;
    const int32_t native = output.format;

    // candidates: the preferred outputs, the native output, then every host format
    std::array<bool, 256> seen{};
    std::array<int32_t, 256> candidates{};
    int count = 0;
    // An entry of 0 stands for the native output. With preferences 5, 0 and native 7, the
    // candidates start 5, 7 and the last loop adds the rest of 1 to 61.
    for (int32_t f : d->preferences[compressed.format]) {
        if (f == 0)
            f = native;
        if (f > 0 && f < 256 && count < int(candidates.size())) {
            candidates[count++] = f;
            seen[size_t(f)] = true;
        }
    }
    // Needed when the preferences name no native output, and for a native format above 61, which
    // the last loop does not reach.
    if (native > 0 && native < 256 && !seen[size_t(native)] && count < int(candidates.size())) {
        candidates[count++] = native;
        seen[size_t(native)] = true;
    }
    for (int32_t f = 1; f <= 61 && count < int(candidates.size()); ++f)
        if (!seen[size_t(f)])
            candidates[count++] = f;

    // room for the list and its terminating 0
    const int capacity = GetHandleSize(d->wantedTypes) / int32_t(sizeof(OSType)) - 1;
    auto* wanted = reinterpret_cast<OSType*>(*d->wantedTypes);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        ZephlaneFrameType out{output.width, output.height, candidates[i]};
        // Formats the core cannot produce for this stream are dropped; the others keep their
        // order, so the host sees the preferred ones first.
        if (zephlane_decompress_query(d->handle, d->header, d->headerSize, &out, nullptr) != ZEPHLANE_OK)
            continue;
        OSType pf[2];
        const int k = ZephlaneToQtFormats(candidates[i], pf);
        for (int j = 0; j < k && n < capacity; ++j)
            wanted[n++] = pf[j];
    }
    // capacity is -1 for a handle with no room for even one entry; then nothing is written.
    if (capacity >= 0)
        wanted[n] = 0;

    if (CodecCapabilities* cap = params->capabilities) {
        cap->flags |= kCapabilityFlags;
        cap->wantedPixelSize = 0;
        // Both band values equal the image height, so a frame is decoded as one band.
        cap->bandMin = (*params->imageDescription)->height;
        cap->bandInc = (*params->imageDescription)->height;
    }
    // The instance keeps ownership of this handle; Preflight refills it and the destructor
    // disposes of it.
    params->wantedDestinationPixelTypes = reinterpret_cast<OSType**>(d->wantedTypes);
    return noErr;
}

ComponentResult QTAPI DecoderInitialize(Handle, ImageSubCodecDecompressCapabilities* cap) {
    if (!cap)
        return paramErr;
    // Sets the size of the userDecompressRecord that BeginBand fills and DrawBand reads.
    cap->decompressRecordSize = int32_t(sizeof(DecodeBandRecord));
    cap->canAsync = 1;
    cap->subCodecIsMultiBufferAware = 1;
    return noErr;
}

// Records the frame's size, formats and data length for DrawBand without touching the decoder, so
// the core's state changes only when a frame is drawn.
ComponentResult QTAPI BeginBand(Handle, CodecDecompressParams* params, ImageSubCodecDecompressRecord* drp, int32_t) {
    if (!params || !params->imageDescription || !*params->imageDescription || !drp || !drp->userDecompressRecord)
        return paramErr;
    const ImageDescription& desc = **params->imageDescription;
    auto* rec = static_cast<DecodeBandRecord*>(drp->userDecompressRecord);
    const OSType pf = DestinationPixelFormat(params->dstPixMap);
    int32_t target = 0, alternate = 0;
    // The alternate swaps the alpha assumption: depth 32 is retried as 24, any other depth as 32.
    // Both must map to a core format, or the frame is refused.
    if (!QtToZephlaneFormat(pf, desc.depth, &target) || !QtToZephlaneFormat(pf, desc.depth == 32 ? 24 : 32, &alternate))
        return codecConditionErr;
    rec->target = {desc.width, desc.height, target};
    rec->alternate = {desc.width, desc.height, alternate};
    drp->frameType = kCodecFrameTypeKey;
    // With a data procedure the buffer may hold only part of the frame, so the length comes from
    // the description instead.
    rec->dataSize = drp->dataProcRecord.dataProc ? desc.dataSize : params->bufferSize;
    return noErr;
}

ComponentResult QTAPI DrawBand(Handle storage, ImageSubCodecDecompressRecord* drp) {
    QtDecoderInstance* d = Decoder(storage);
    if (!drp || !drp->userDecompressRecord)
        return paramErr;
    const auto* rec = static_cast<const DecodeBandRecord*>(drp->userDecompressRecord);
    // The procedure gets the address of codecData and may move it, so the pointer is read again
    // only after this call.
    if (drp->dataProcRecord.dataProc) {
        // a frame that could not be loaded is not decoded from a stale buffer
        const OSErr err = drp->dataProcRecord.dataProc(&drp->codecData, rec->dataSize, drp->dataProcRecord.dataRefCon);
        if (err != noErr)
            return err;
    }
    // The running decoder is kept while its type matches either candidate. Comparing with target
    // alone would restart it on each frame once the core had settled for the alternate.
    if (!d->begun || !(SameType(d->current, rec->target) || SameType(d->current, rec->alternate))) {
        zephlane_decompress_end(d->handle);
        d->begun = false;
        ZephlaneFrameType type = rec->target;
        if (zephlane_decompress_begin(d->handle, d->header, d->headerSize, &type, nullptr) != ZEPHLANE_OK) {
            type = rec->alternate;
            if (zephlane_decompress_begin(d->handle, d->header, d->headerSize, &type, nullptr) != ZEPHLANE_OK)
                return codecConditionErr;
        }
        d->current = type;
        d->begun = true;
    }
    // row bytes and data size come from the host's record
    const int64_t bytes = int64_t(drp->rowBytes) * d->current.height;
    // The product is 64-bit because 100000 row bytes by 30000 rows is 3000000000, beyond the
    // int32_t the plane record takes.
    if (drp->rowBytes <= 0 || bytes > INT32_MAX || rec->dataSize < 0 || !drp->baseAddr || !drp->codecData)
        return codecBadDataErr;
    ZephlanePlanes planes{};
    planes.plane[0] = {drp->baseAddr, drp->rowBytes, int32_t(bytes)};
    if (zephlane_decompress(d->handle, drp->codecData, rec->dataSize, &planes) != ZEPHLANE_OK)
        return codecBadDataErr;
    return noErr;
}

// Nothing is left to finish, as DrawBand decodes the whole frame before it returns.
ComponentResult QTAPI EndBand(Handle, ImageSubCodecDecompressRecord*, int16_t, int32_t) {
    return noErr;
}
