#pragma once
// Throwing C++ handle on the codec core's C interface for the editing-host
// plug-ins: one object owns one library reference and one core handle. Every
// call whose result is not ZEPHLANE_OK throws ZephlaneError, whose text names
// the result and the failed call with its arguments.
#include <cstdint>
#include <stdexcept>
#include <initializer_list>
#include <string>
#include <string_view>

#include "zephlane.h"

// Exception for a core result other than ZEPHLANE_OK.
class ZephlaneError : public std::runtime_error {
public:
    ZephlaneError(const std::string& description, int32_t code);
    int32_t code() const noexcept { return code_; }

private:
    int32_t code_;
};

// Argument texts of the error descriptions.
std::string FormatIdName(int32_t format);
std::string FormatNameWithId(int32_t format);
std::string FrameTypeToString(const ZephlaneFrameType* type);
std::string PlanesToString(const ZephlanePlanes* planes);
std::string BufferToString(const void* data, int32_t size);
std::string PointerToString(const void* pointer);
std::string OutValueToString(const int32_t* value);
std::string ParamToString(int32_t param);
// Joins texts without the temporaries of operator+.
std::string JoinText(std::initializer_list<std::string_view> parts);

// Stream header handed out by compressBegin; valid until the next begin on
// the same codec or its destruction.
struct ZephlaneStreamHeader {
    const void* data = nullptr;
    int32_t size = 0;
};

class ZephlaneCodec {
public:
    ZephlaneCodec() {
        int32_t r = zephlane_library_init();
        if (r != ZEPHLANE_OK)
            throw ZephlaneError("ZephlaneCodec(): zephlane_library_init()", r);
        r = zephlane_open(&handle_);
        if (r != ZEPHLANE_OK) {
            handle_ = 0;
            zephlane_library_close();
            throw ZephlaneError("ZephlaneCodec(): zephlane_open()", r);
        }
    }
    ~ZephlaneCodec() {
        if (handle_ != 0) {
            zephlane_close(handle_);
            zephlane_library_close();
        }
    }
    ZephlaneCodec(const ZephlaneCodec&) = delete;
    ZephlaneCodec& operator=(const ZephlaneCodec&) = delete;

    int32_t handle() const noexcept { return handle_; }

    // maxFrameSize may be null.
    void compressQuery(const ZephlaneFrameType* input, ZephlaneFrameType* compressed, int32_t* maxFrameSize) {
        uint32_t headerSize = 0;
        int32_t r = zephlane_compress_query(handle_, input, compressed, &headerSize, maxFrameSize);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError(JoinText({"compressQuery(", FrameTypeToString(input), ", ", FrameTypeToString(compressed), ", ", OutValueToString(maxFrameSize), ")"}),
                                r);
    }

    ZephlaneStreamHeader compressBegin(const ZephlaneFrameType* input, ZephlaneFrameType* compressed,
                                       int32_t* maxFrameSize) {
        ZephlaneStreamHeader header;
        int32_t r = zephlane_compress_begin(handle_, input, compressed, &header.data, &header.size, maxFrameSize);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError(JoinText({"compressBegin(", FrameTypeToString(input), ", ", FrameTypeToString(compressed), ", ", OutValueToString(maxFrameSize), ")"}),
                                r);
        return header;
    }

    // Returns the compressed frame's size; destination holds the maximum
    // frame size reported by the query or the begin.
    int32_t compress(const ZephlanePlanes* planes, void* destination) {
        int32_t size = 0;
        int32_t r = zephlane_compress(handle_, planes, destination, &size);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError(JoinText({"compress(", PlanesToString(planes), ", ", PointerToString(destination), ")"}), r);
        return size;
    }

    void compressEnd() {
        int32_t r = zephlane_compress_end(handle_);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError("compressEnd()", r);
    }

    // output and compressed may be null.
    void decompressQuery(const void* header, int32_t headerSize, ZephlaneFrameType* output,
                         ZephlaneFrameType* compressed = nullptr) {
        int32_t r = zephlane_decompress_query(handle_, header, headerSize, output, compressed);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError(JoinText({"decompressQuery(", BufferToString(header, headerSize), ", ", FrameTypeToString(output), ")"}), r);
    }

    void decompressBegin(const void* header, int32_t headerSize, ZephlaneFrameType* output,
                         ZephlaneFrameType* compressed = nullptr) {
        int32_t r = zephlane_decompress_begin(handle_, header, headerSize, output, compressed);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError(JoinText({"decompressBegin(", BufferToString(header, headerSize), ", ", FrameTypeToString(output), ")"}), r);
    }

    void decompress(const void* frame, int32_t frameSize, const ZephlanePlanes* planes) {
        int32_t r = zephlane_decompress(handle_, frame, frameSize, planes);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError(JoinText({"decompress(", BufferToString(frame, frameSize), ", ", PlanesToString(planes), ")"}), r);
    }

    void decompressEnd() {
        int32_t r = zephlane_decompress_end(handle_);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError("decompressEnd()", r);
    }

    // A null buffer gives strides and sizes, the pointers holding offsets.
    ZephlanePlanes initPlanesCommon(const ZephlaneFrameType* type, void* buffer) {
        ZephlanePlanes planes{};
        int32_t r = zephlane_init_planes_common(handle_, type, &planes, buffer);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError(JoinText({"initPlanesCommon(", FrameTypeToString(type), ", ", PointerToString(buffer), ")"}),
                                r);
        return planes;
    }

    // value: in/out as the parameter asks.
    void getParam(int32_t param, int32_t& value) {
        int32_t r = zephlane_get_param(handle_, param, &value, 4);
        if (r != ZEPHLANE_OK)
            throw ZephlaneError(JoinText({"getParam(", ParamToString(param), ", ", FormatNameWithId(value), ")"}), r);
    }

private:
    int32_t handle_ = 0;
};
