/*
 * Instantiates the luma-only converter for 8-bit hosts with full-size or 2x2-subsampled chroma.
 */
#include "imgproc/TImgProcConverter_4xx_to_400.h"

namespace zl {

template class TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 1, 1>;
template class TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 2, 2>;

} // namespace zl
