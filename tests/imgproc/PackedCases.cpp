/*
 * Builds the table of packed frontend instances that the parameterised tests run over. Make turns
 * one template instance into a run-time record: it copies the layout constants, lets SetAlgo
 * translate the algorithm type, and stores pointers to the frontend and its two row kernels. Build
 * lists the instances, and AllPackedCases runs it once and keeps the result. The frontends are
 * function statics and the table isn't changed after it is built, so the pointers and references
 * handed out stay valid while tests run.
 */
#include "imgproc/PackedCases.h"

#include <stdexcept>
#include "imgproc/DecorrSplitKernel.h"
#include "imgproc/TImgProcFrontend_Packed8.h"
#include "imgproc/UndecorrJoinKernel.h"

namespace zltest::packed {

namespace {

// The primary template has no body, so a matrix without a specialisation below breaks the build
// instead of getting a wrong index.
template <class M> constexpr int MatrixIndex();
template <> constexpr int MatrixIndex<zl::Rec601_Full>() { return 0; }
template <> constexpr int MatrixIndex<zl::Rec709_Full>() { return 1; }
template <> constexpr int MatrixIndex<zl::Rec601_Limited>() { return 2; }
template <> constexpr int MatrixIndex<zl::Rec709_Limited>() { return 3; }

// Indexed by MatrixIndex, so both must keep the same order: Rec709_Limited returns 3 and gets
// "709L".
const char* kMatrixSuffix[4] = {"601F", "709F", "601L", "709L"};

// Derives the algorithm fields and the name suffix from the type, so a case's name can't disagree
// with its layout.
template <class A>
void SetAlgo(Layout& l, std::string& suffix) {
    if constexpr (std::is_same_v<A, zl::DecorrAlgoRGB>) {
        l.algo = Algo::RGB, suffix = "RGB";
    } else if constexpr (std::is_same_v<A, zl::DecorrAlgoYUV>) {
        l.algo = Algo::YUV, suffix = "YUV";
    } else {
        // This branch takes any other type to be a matrix algorithm and needs its nested Matrix
        // type. The constexpr conditions keep the RGB and YUV types, for which l.matrix is left
        // untouched, from being compiled here.
        l.algo = Algo::Matrix;
        l.matrix = MatrixIndex<typename A::Matrix>();
        suffix = kMatrixSuffix[l.matrix];
    }
}

// N is the number of coded planes and L the host layout. The host text goes into the name alone:
// "RGBA" with N = 4 and the limited Rec709 matrix gives "RGBA_4_709L".
template <int N, class L>
PackedCase Make(const char* host, bool partTwo) {
    PackedCase c;
    std::string suffix;
    c.layout.bpp = L::kBytesPerPixel;
    c.layout.planes = N;
    // pos[k] is the byte offset of component k in a host pixel. A 24-bit pixel has no fourth byte,
    // so pos[3] has a use just when bpp is 4.
    c.layout.pos[0] = int(L::i0);
    c.layout.pos[1] = int(L::i1);
    c.layout.pos[2] = int(L::i2);
    c.layout.pos[3] = int(L::i3);
    SetAlgo<typename L::Algorithm>(c.layout, suffix);
    c.name = std::string(host) + "_" + std::to_string(N) + "_" + suffix;
    c.partTwo = partTwo;
    if constexpr (L::kBytesPerPixel == 3) {
        // Each pair of N and L instantiates its own static object, which outlives the returned
        // case that points to it.
        static const zl::TImgProcFrontend24<N, L> fe;
        c.frontend = &fe;
        // The 24-bit kernels take three plane pointers. These lambdas drop the fourth to fit the
        // common signature, and they must stay without captures to convert to plain function
        // pointers.
        c.split = [](const uint8_t* s, int32_t n, uint8_t* a, uint8_t* b, uint8_t* d, uint8_t*) {
            zl::DecorrSplitKernel24<N, L>::Run(s, n, a, b, d);
        };
        c.join = [](uint8_t* s, int32_t n, const uint8_t* a, const uint8_t* b, const uint8_t* d, const uint8_t*) {
            zl::UndecorrJoinKernel24<N, L>::Run(s, n, a, b, d);
        };
    } else {
        static const zl::TImgProcFrontend32<N, L> fe;
        c.frontend = &fe;
        // The 32-bit kernels already take four plane pointers, so their addresses are stored
        // directly.
        c.split = &zl::DecorrSplitKernel32<N, L>::Run;
        c.join = &zl::UndecorrJoinKernel32<N, L>::Run;
    }
    return c;
}

// Lay is the layout template itself, still open in its algorithm, so one call covers a byte order
// with all four matrices.
template <int N, template <class> class Lay>
void AddMatrices(std::vector<PackedCase>& v, const char* host, bool partTwo) {
    v.push_back(Make<N, Lay<zl::DecorrAlgoRGBToYUV<zl::Rec601_Full>>>(host, partTwo));
    v.push_back(Make<N, Lay<zl::DecorrAlgoRGBToYUV<zl::Rec709_Full>>>(host, partTwo));
    v.push_back(Make<N, Lay<zl::DecorrAlgoRGBToYUV<zl::Rec601_Limited>>>(host, partTwo));
    v.push_back(Make<N, Lay<zl::DecorrAlgoRGBToYUV<zl::Rec709_Limited>>>(host, partTwo));
}

// Names must stay unique, because lookup returns the first match and gtest rejects duplicates.
// That is why the same layout type gets another host text once its fourth byte is coded:
// LayoutRGBX is "RGBX" with three planes and "RGBA" with four.
std::vector<PackedCase> Build() {
    using namespace zl;
    std::vector<PackedCase> v;
    // 24-bit
    AddMatrices<1, LayoutRGB>(v, "RGB", false);
    AddMatrices<1, LayoutBGR>(v, "BGR", false);
    v.push_back(Make<1, LayoutV308>("V308", false));
    v.push_back(Make<3, LayoutRGB<DecorrAlgoRGB>>("RGB", false));
    v.push_back(Make<3, LayoutBGR<DecorrAlgoRGB>>("BGR", false));
    AddMatrices<3, LayoutRGB>(v, "RGB", false);
    AddMatrices<3, LayoutBGR>(v, "BGR", false);
    v.push_back(Make<3, LayoutV308>("V308", false));
    // 32-bit without alpha
    AddMatrices<1, LayoutRGBX>(v, "RGBX", false);
    AddMatrices<1, LayoutXRGB>(v, "XRGB", false);
    AddMatrices<1, LayoutBGRX>(v, "BGRX", false);
    AddMatrices<1, LayoutXBGR>(v, "XBGR", false);
    v.push_back(Make<1, LayoutV408>("V408X", false));
    v.push_back(Make<1, LayoutVUYX>("VUYX", false));
    v.push_back(Make<3, LayoutRGBX<DecorrAlgoRGB>>("RGBX", false));
    v.push_back(Make<3, LayoutXRGB<DecorrAlgoRGB>>("XRGB", false));
    v.push_back(Make<3, LayoutBGRX<DecorrAlgoRGB>>("BGRX", false));
    AddMatrices<3, LayoutRGBX>(v, "RGBX", false);
    AddMatrices<3, LayoutXRGB>(v, "XRGB", false);
    AddMatrices<3, LayoutBGRX>(v, "BGRX", false);
    v.push_back(Make<3, LayoutV408>("V408X", false));
    v.push_back(Make<3, LayoutVUYX>("VUYX", false));
    // the reversed order to three planes
    v.push_back(Make<3, LayoutXBGR<DecorrAlgoRGB>>("XBGR", true));
    AddMatrices<3, LayoutXBGR>(v, "XBGR", true);
    // four planes with alpha
    v.push_back(Make<4, LayoutRGBX<DecorrAlgoRGB>>("RGBA", true));
    v.push_back(Make<4, LayoutXRGB<DecorrAlgoRGB>>("ARGB", true));
    v.push_back(Make<4, LayoutBGRX<DecorrAlgoRGB>>("BGRA", true));
    v.push_back(Make<4, LayoutXBGR<DecorrAlgoRGB>>("ABGR", true));
    AddMatrices<4, LayoutRGBX>(v, "RGBA", true);
    AddMatrices<4, LayoutXRGB>(v, "ARGB", true);
    AddMatrices<4, LayoutBGRX>(v, "BGRA", true);
    AddMatrices<4, LayoutXBGR>(v, "ABGR", true);
    v.push_back(Make<4, LayoutV408>("V408A", true));
    v.push_back(Make<4, LayoutAYUV>("AYUV", true));
    v.push_back(Make<4, LayoutVUYX>("VUYA", true));
    return v;
}

} // namespace

// Building on first use avoids any dependence on the order in which static objects of different
// source files are initialised.
const std::vector<PackedCase>& AllPackedCases() {
    static const std::vector<PackedCase> cases = Build();
    return cases;
}

// An unknown name throws, so a misspelt case fails its test instead of passing without having run.
const PackedCase& FindPackedCase(const std::string& name) {
    for (const PackedCase& c : AllPackedCases())
        if (c.name == name)
            return c;
    throw std::invalid_argument("no packed frontend case " + name);
}

} // namespace zltest::packed
