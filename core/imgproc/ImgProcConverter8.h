#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcConverter.h"

namespace zl {

// 8-bit chroma subsampling converters between 4:4:4, 4:2:2 and 4:2:0. They
// convert planes 1 and 2; planes 0 and 3 pass through. Rows are frame (or
// field) rows; a subsampled plane's rows of a band are firstRow / 2 up to
// (firstRow + rowCount) / 2.

using Backend8_444 = TImgProcBackend<unsigned char, 8, 3, 1, 1>;
using Backend8_422 = TImgProcBackend<unsigned char, 8, 3, 2, 1>;
using Backend8_420 = TImgProcBackend<unsigned char, 8, 3, 2, 2>;

class ImgProcConverter8_444_to_422 final : public ImgProcConverter {
public:
    ImgProcConverter8_444_to_422();
    ImgProcConverter8_444_to_422(const ImgProcConverter8_444_to_422&) = delete;
    ImgProcConverter8_444_to_422& operator=(const ImgProcConverter8_444_to_422&) = delete;
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t height,
                         RowRange rows, int32_t pass) const override;

private:
    Backend8_444 src_;
    Backend8_422 dst_;
};

class ImgProcConverter8_444_to_420 final : public ImgProcConverter {
public:
    ImgProcConverter8_444_to_420();
    ImgProcConverter8_444_to_420(const ImgProcConverter8_444_to_420&) = delete;
    ImgProcConverter8_444_to_420& operator=(const ImgProcConverter8_444_to_420&) = delete;
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t height,
                         RowRange rows, int32_t pass) const override;

private:
    Backend8_444 src_;
    Backend8_420 dst_;
};

class ImgProcConverter8_422_to_420 final : public ImgProcConverter {
public:
    ImgProcConverter8_422_to_420();
    ImgProcConverter8_422_to_420(const ImgProcConverter8_422_to_420&) = delete;
    ImgProcConverter8_422_to_420& operator=(const ImgProcConverter8_422_to_420&) = delete;
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t height,
                         RowRange rows, int32_t pass) const override;

private:
    Backend8_422 src_;
    Backend8_420 dst_;
};

class ImgProcConverter8_422_to_444 final : public ImgProcConverter {
public:
    ImgProcConverter8_422_to_444();
    ImgProcConverter8_422_to_444(const ImgProcConverter8_422_to_444&) = delete;
    ImgProcConverter8_422_to_444& operator=(const ImgProcConverter8_422_to_444&) = delete;
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t height,
                         RowRange rows, int32_t pass) const override;

private:
    Backend8_422 src_;
    Backend8_444 dst_;
};

// Two passes: 0 doubles the chroma rows across into the even destination
// rows, 1 interpolates the odd destination rows from the even ones.
class ImgProcConverter8_420_to_444 final : public ImgProcConverter {
public:
    ImgProcConverter8_420_to_444();
    ImgProcConverter8_420_to_444(const ImgProcConverter8_420_to_444&) = delete;
    ImgProcConverter8_420_to_444& operator=(const ImgProcConverter8_420_to_444&) = delete;
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t height,
                         RowRange rows, int32_t pass) const override;

private:
    Backend8_420 src_;
    Backend8_444 dst_;
};

// Two passes: 0 copies the chroma rows into the even destination rows,
// 1 interpolates the odd ones.
class ImgProcConverter8_420_to_422 final : public ImgProcConverter {
public:
    ImgProcConverter8_420_to_422();
    ImgProcConverter8_420_to_422(const ImgProcConverter8_420_to_422&) = delete;
    ImgProcConverter8_420_to_422& operator=(const ImgProcConverter8_420_to_422&) = delete;
    void PassRowGranularity(int32_t pass, int32_t* rows) const override;
    void ConvertRowRange(const PlaneRef src[4], const PlaneRef dst[4], int32_t width, int32_t height,
                         RowRange rows, int32_t pass) const override;

private:
    Backend8_420 src_;
    Backend8_422 dst_;
};

} // namespace zl
