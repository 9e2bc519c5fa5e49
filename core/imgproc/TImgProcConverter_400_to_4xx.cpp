/*
 * Instantiates the grey-to-planar converter for 8-bit hosts with full-size or 2x2-subsampled
 * chroma.
 */
#include "imgproc/TImgProcConverter_400_to_4xx.h"

namespace zl {

template class TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 1, 1>;
template class TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 2, 2>;

} // namespace zl
