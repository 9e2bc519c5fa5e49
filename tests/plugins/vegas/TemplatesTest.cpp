// Render templates, their host records and the property-page rules.
#include <gtest/gtest.h>

#include <cstring>

#include "PageModels.h"
#include "PluginServer.h"
#include "ReadFile.h"
#include "RenderTemplates.h"
#include "Riff.h"
#include "VegasFormats.h"
#include "VegasPlatform.h"

namespace {

using namespace vegas;

// Owns the render class for one test. Creating it goes through GetClassObject, which also fills
// the shared tables, so declare it before reading CodecInfos or TemplateList. The destructor
// expects the count to reach 0, so a test that forgets to release a reference fails at its closing
// brace. As the first local it is destroyed last, after the records.
struct Class {
    ISfRenderFileClass* cls = nullptr;
    Class() {
        void* out = nullptr;
        EXPECT_EQ(GetClassObject(FilterClassId, IID_SfClassFactory, &out), SF_S_OK);
        auto* f = static_cast<SfClassFactory*>(out);
        // The factory pointer is already kept in f, so out can be overwritten with the new object.
        EXPECT_EQ(f->CreateInstance(nullptr, IID_ISfRenderFileClass, &out), SF_S_OK);
        f->Release();
        cls = static_cast<ISfRenderFileClass*>(out);
    }
    ~Class() { EXPECT_EQ(cls->Release(), 0u); }
};

// Owns one template record, which the class allocates as task memory. Hand &r to one successful
// call at most, since a second would overwrite the pointer and leak the first block. Do not copy a
// Record: both copies would free the same memory.
struct Record {
    SfTemplateRecord* r = nullptr;
    ~Record() { FreeTaskMem(r); }
    SfTemplateRecord* operator->() { return r; }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(r); }
};

TEST(VegasTemplates, ListAndLookup) {
    Class c;
    uint32_t count = 0;
    EXPECT_EQ(c.cls->GetTemplateCount(&count), SF_S_OK);
    EXPECT_EQ(count, 18u);
    EXPECT_EQ(c.cls->GetTemplateCount(nullptr), SF_E_INVALIDARG);
    Record first;
    ASSERT_EQ(c.cls->GetTemplate(&first.r, 0), SF_S_OK);
    // The strings follow the fixed fields, with the name at byte 552 in UTF-16.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(first.bytes() + 552)), u"Project default");
    EXPECT_EQ(first->compressedBitmap.biCompression, FourCC("Z8RG"));
    EXPECT_EQ(first->audio.sampleRate, 48000u);
    EXPECT_EQ(first->audio.sampleType, 17u);
    EXPECT_EQ(first->audio.channels, 2);
    SfTemplateRecord* none = nullptr;
    // Rows run from 0 to 17, so 18 is the first one past the end.
    EXPECT_EQ(c.cls->GetTemplate(&none, 18), SF_E_INVALIDARG);
    EXPECT_EQ(c.cls->GetTemplate(&none, -1), SF_E_INVALIDARG);
    int32_t index = -1;
    EXPECT_EQ(c.cls->FindTemplate(&TemplateTable()[4].guid, &index), SF_S_OK);
    EXPECT_EQ(index, 4);
    // This id belongs to the filter and to no template. An unknown id gives SF_E_FAIL, whereas a
    // bad row number gives SF_E_INVALIDARG.
    SfGuid unknown = FilterClassId;
    EXPECT_EQ(c.cls->FindTemplate(&unknown, &index), SF_E_FAIL);
    int32_t pages = 0, other = 5;
    EXPECT_EQ(c.cls->GetPageCount(&pages, &other), SF_S_OK);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(other, 0);
    SfUnknown* page = nullptr;
    // The page count is 2, so the valid page numbers are 0 and 1.
    EXPECT_EQ(c.cls->CreatePropertyPage(2, &page), SF_E_INVALIDARG);
    SfGuid guid{};
    EXPECT_EQ(c.cls->GetClassGuid(&guid), SF_S_OK);
    EXPECT_TRUE(guid == RenderClassGuid);
    ISfReadFileClass* companion = nullptr;
    EXPECT_EQ(c.cls->CreateCompanionClass(&companion), SF_S_OK);
    EXPECT_EQ(companion->Release(), 0u);
}

TEST(VegasTemplates, ListFollowsTheProbe) {
    // formats after row 4 removed: row 4 keeps its place
    Class c;
    // CodecInfos is shared by the whole process. The copy allows the full table to be put back,
    // without which later tests would see the short list.
    std::vector<CodecInfo> saved = CodecInfos.rows;
    CodecInfos.rows.resize(7);
    // The list does not follow CodecInfos by itself and has to be rebuilt after each change. It
    // holds the project default plus one template for each codec row: 7 + 1 = 8 here, and 17 + 1 =
    // 18 with the full table.
    BuildTemplateList();
    EXPECT_EQ(TemplateList.size(), 8u);
    int32_t index = -1;
    EXPECT_EQ(c.cls->FindTemplate(&TemplateTable()[4].guid, &index), SF_S_OK);
    EXPECT_EQ(index, 4);
    // Template 9 needs a codec row that was cut, so its id is no longer found although it is still
    // in TemplateTable.
    EXPECT_EQ(c.cls->FindTemplate(&TemplateTable()[9].guid, &index), SF_E_FAIL);
    CodecInfos.rows = saved;
    BuildTemplateList();
    EXPECT_EQ(TemplateList.size(), 18u);
}

TEST(VegasTemplates, GoldenRecord) {
    Class c;
    Record r;
    ASSERT_EQ(c.cls->GetTemplate(&r.r, 2), SF_S_OK);  // 8-bit RGBA
    // every byte: the named fields, the name, zero elsewhere
    std::vector<uint8_t> want(r->totalSize, 0);
    // Copying bytes avoids alignment trouble at arbitrary offsets and uses the machine's own byte
    // order, as the record's fields do.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&want[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&want[at], &v, 2); };
    const std::u16string name = u"Zephlane 8-bit RGBA";
    // The name has 19 characters, so the size is 540 + 16 + 40 + 2 = 598. The last 2 bytes are the
    // terminator of an empty second string.
    EXPECT_EQ(r->totalSize, 540u + 16 + 2 * (name.size() + 1) + 2);
    put32(0, r->totalSize);
    put32(4, 0x02030000);
    put32(12, 2);
    std::memcpy(&want[24], &RenderClassGuid, 16);
    std::memcpy(&want[40], &TemplateTable()[2].guid, 16);
    put32(56, 200);
    put32(60, 1);
    // Both audio formats, audio and audio2, hold the same values: two channels of 16 bits make 4
    // bytes per frame, and 48000 * 4 = 192000 bytes per second.
    for (size_t at : {size_t(72), size_t(144)}) {
        put32(at, 32);
        put32(at + 4, 17);
        put32(at + 8, 48000);
        put16(at + 12, 2);
        put16(at + 14, 4);
        put32(at + 28, 192000);
    }
    put32(256, 200);
    put32(260, 1);
    // Both bitmap headers are 40 bytes with one plane and 32 bits. The compressed one at 368 alone
    // gets a code, and width and height stay 0 in both because the template leaves the frame size
    // open.
    for (size_t at : {size_t(264), size_t(368)}) {
        put32(at, 40);
        put16(at + 12, 1);
        put16(at + 14, 32);
    }
    put32(368 + 16, FourCC("Z8RA"));
    put32(304, 64);
    put32(308, 0xFFFFFFFFu);
    double one = 1.0;
    std::memcpy(&want[304 + 24], &one, 8);
    put32(304 + 40, 1);
    put32(432, 1);
    // The count is in characters and includes both terminators: 19 + 2 = 21.
    put32(528, uint32_t(name.size() + 2));
    put32(532, 16);
    std::memcpy(&want[552], name.data(), name.size() * 2);
    // Comparing the whole block also covers the gaps between fields, so a byte left uninitialised
    // by the allocation would fail here.
    EXPECT_EQ(std::vector<uint8_t>(r.bytes(), r.bytes() + r->totalSize), want);
}

TEST(VegasTemplates, RecordHeaders) {
    Class c;
    struct Case {
        int32_t row;
        uint16_t renderBits;
        uint32_t renderFourcc;
        uint16_t bits;
        uint32_t fourcc;
        uint32_t alpha;
    } cases[] = {
        {8, 128, FourCC("SFDB"), 30, FourCC("Z0RG"), 0},
        {2, 32, 0, 32, FourCC("Z8RA"), 1},
        {5, 32, 0, 12, FourCC("Z8Y0"), 0},
    };
    // The two headers need not agree: the 30-bit codec in row 8 is fed with 128-bit SFDB pixels,
    // and the 12-bit one in row 5 with plain 32-bit pixels. Alpha is set for the RGBA row and
    // clear for the other two, even though row 5 also renders from 32 bits.
    for (const Case& k : cases) {
        Record r;
        ASSERT_EQ(c.cls->GetTemplate(&r.r, k.row), SF_S_OK);
        EXPECT_EQ(r->renderBitmap.biBitCount, k.renderBits) << k.row;
        EXPECT_EQ(r->renderBitmap.biCompression, k.renderFourcc) << k.row;
        EXPECT_EQ(r->compressedBitmap.biBitCount, k.bits) << k.row;
        EXPECT_EQ(r->compressedBitmap.biCompression, k.fourcc) << k.row;
        EXPECT_EQ(r->video.alpha, k.alpha) << k.row;
    }
}

TEST(VegasTemplates, ProjectAndFit) {
    Class c;
    Record alloc;
    ASSERT_EQ(c.cls->AllocateTemplateRecord(&alloc.r, 16, u"Project Settings", u"Render Audio and Video"), SF_S_OK);
    // The strings take 17 and 23 characters with their terminators, 40 together, so the size is
    // 540 + 16 + 80 = 636.
    EXPECT_EQ(alloc->totalSize, 636u);
    EXPECT_EQ(alloc->stringChars, 40u);

    Record project;
    ASSERT_EQ(c.cls->GetTemplate(&project.r, 1), SF_S_OK);
    project->renderBitmap.biWidth = 1440;
    project->renderBitmap.biHeight = 1080;
    project->video.pixelAspect = 1.333333;
    project->video.frameRate = 29.97;
    project->video.fieldOrder = 2;
    // A zero height makes the compressed header count as unset, and clearing audio2 does the same
    // for the second audio format. GetProjectTemplate then has to fill them from renderBitmap and
    // audio.
    project->compressedBitmap.biHeight = 0;
    std::memset(&project->audio2, 0, sizeof project->audio2);

    Record fromProject;
    EXPECT_EQ(c.cls->GetProjectTemplate(&fromProject.r, project.r, 1), SF_E_INVALIDARG);
    EXPECT_EQ(c.cls->GetProjectTemplate(&fromProject.r, project.r, 2), SF_S_OK);
    EXPECT_EQ(fromProject->totalSize, 636u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(fromProject.bytes() + 552)), u"Project Settings");
    // The second string begins after the 16 characters of the first and its terminator: 17 * 2 =
    // 34 bytes.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(fromProject.bytes() + 552 + 34)),
              u"Render Audio and Video");
    EXPECT_EQ(fromProject->compressedBitmap.biWidth, 1440);  // the first header stood in
    EXPECT_EQ(fromProject->audio2.sampleRate, 48000u);

    Record source;
    ASSERT_EQ(c.cls->GetTemplate(&source.r, 1), SF_S_OK);
    // v210 packs its pixels in groups, so a size computed simply from width and bit count would be
    // wrong: 1920 * 20 / 8 is 4800, but a row takes 5120 bytes.
    source->renderBitmap.biCompression = FourCC("v210");
    source->renderBitmap.biBitCount = 20;
    Record fit;
    // The last argument works the other way round from GetProjectTemplate: there 2 succeeds and 1
    // is refused, here 2 gives SF_S_FALSE and 1 does the fitting. Fitting also needs a project
    // record, so null is refused.
    EXPECT_EQ(c.cls->FitTemplateToProject(&fit.r, source.r, project.r, 2), SF_S_FALSE);
    EXPECT_EQ(c.cls->FitTemplateToProject(&fit.r, source.r, nullptr, 1), SF_E_INVALIDARG);
    ASSERT_EQ(c.cls->FitTemplateToProject(&fit.r, source.r, project.r, 1), SF_S_OK);
    // The project's 1440 columns with a pixel aspect of 1.333333 come to about 1919.9995, rounded
    // to 1920. The pixels are square after that, so the aspect becomes 1.0, while frame rate and
    // field order are taken over unchanged.
    EXPECT_EQ(fit->renderBitmap.biWidth, 1920);
    EXPECT_EQ(fit->renderBitmap.biHeight, 1080);
    EXPECT_EQ(fit->renderBitmap.biSizeImage, 5120u * 1080);
    EXPECT_EQ(fit->compressedBitmap.biSizeImage, RowBytes(FourCC("Z8RG"), 24, 1920) * 1080);
    EXPECT_DOUBLE_EQ(fit->video.pixelAspect, 1.0);
    EXPECT_DOUBLE_EQ(fit->video.frameRate, 29.97);
    EXPECT_EQ(fit->video.fieldOrder, 2u);

    struct Row {
        const char* fourcc;
        uint16_t bits;
        int32_t width;
        uint32_t bytes;
    } rows[] = {{"v210", 20, 1920, 5120}, {"v210", 20, 1, 16}, {"P210", 20, 3, 12}, {"P410", 30, 3, 20}, {"I420", 12, 3, 8}};
    // FourCC takes an array of five characters, hence the cast, and each string must have exactly
    // four plus its terminator. v210 stores 6 pixels in 16 bytes, so a width of 1 still costs a
    // whole group. P210 needs 4 bytes a pixel, 3 * 4 = 12; P410 needs 6, and 18 is rounded up to
    // 20. I420 at 36 bits goes up to 8 bytes.
    for (const Row& k : rows)
        EXPECT_EQ(RowBytes(FourCC(*reinterpret_cast<const char(*)[5]>(k.fourcc)), k.bits, k.width), k.bytes) << k.fourcc;
}

TEST(VegasTemplates, OutputNameIsCut) {
    Class c;
    ISfRenderFile* file = nullptr;
    // Without a template the renderer still exists and knows its name, but it has no streams to
    // count and cannot render.
    ASSERT_EQ(c.cls->CreateRenderer(&file, u"render.avi", 0, nullptr, nullptr), SF_S_OK);
    char16_t buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // A capacity of 7 holds six characters and the terminator, so "render.avi" is cut to "render"
    // and the call still reports success.
    EXPECT_EQ(file->GetOutputFileName(buf, 7), SF_S_OK);
    EXPECT_EQ(std::u16string(buf), u"render");
    int32_t total = 0;
    EXPECT_EQ(file->GetStreamTotal(&total), SF_E_FAIL);
    EXPECT_EQ(file->Render(nullptr, nullptr, nullptr), SF_E_UNEXPECTED);
    ISfRenderFileClass* back = nullptr;
    EXPECT_EQ(file->GetRenderFileClass(&back), SF_S_OK);
    EXPECT_EQ(back, c.cls);
    // The getter returned the same object as c.cls with a reference added; without this Release,
    // the check in the destructor of Class would fail.
    back->Release();
    EXPECT_EQ(file->Release(), 0u);
}

TEST(VegasPages, VideoPage) {
    Class c;
    Record r;
    ASSERT_EQ(c.cls->GetTemplate(&r.r, 1), SF_S_OK);
    ComboState s = VideoPage::Fill(*r.r);
    EXPECT_EQ(s.items.size(), CodecInfos.rows.size());
    EXPECT_EQ(s.items[size_t(s.selected)].text, u"Zephlane 8-bit RGB");
    struct Case {
        const char16_t* name;
        uint32_t fourcc;
        uint16_t bits;
        uint32_t renderFourcc;
        uint16_t renderBits;
        uint32_t alpha;
    } cases[] = {
        {u"Zephlane 8-bit RGBA", FourCC("Z8RA"), 32, 0, 32, 1},
        {u"Zephlane 10-bit RGB", FourCC("Z0RG"), 30, FourCC("SFDB"), 128, 0},
    };
    // Both cases run on the same record, so the 10-bit RGB case also proves that Select clears the
    // alpha flag and the 32-bit render format that RGBA had set.
    for (const Case& k : cases) {
        auto it = std::find_if(s.items.begin(), s.items.end(), [&](const PageItem& i) { return i.text == k.name; });
        ASSERT_NE(it, s.items.end());
        EXPECT_TRUE(VideoPage::Select(*r.r, it->data));
        EXPECT_EQ(r->compressedBitmap.biCompression, k.fourcc);
        EXPECT_EQ(r->compressedBitmap.biBitCount, k.bits);
        EXPECT_EQ(r->renderBitmap.biCompression, k.renderFourcc);
        EXPECT_EQ(r->renderBitmap.biBitCount, k.renderBits);
        EXPECT_EQ(r->video.alpha, k.alpha);
    }
    // An unknown code is refused before anything is written, so the record keeps Z0RG from the
    // last case.
    EXPECT_FALSE(VideoPage::Select(*r.r, FourCC("ABCD")));
    EXPECT_EQ(r->compressedBitmap.biCompression, FourCC("Z0RG"));
    // a format the list no longer has shows the first item
    r->compressedBitmap.biCompression = FourCC("ABCD");
    EXPECT_EQ(VideoPage::Fill(*r.r).selected, 0);
}

TEST(VegasPages, AudioPage) {
    Class c;
    Record r;
    ASSERT_EQ(c.cls->GetTemplate(&r.r, 1), SF_S_OK);
    // The arguments after the flag are tag, rate, bits and channels.
    AudioPage::Apply(*r.r, true, 1, 44100, 24, 2);
    AudioPage::State s = AudioPage::Fill(*r.r);
    EXPECT_TRUE(s.include);
    EXPECT_EQ(s.format.items[size_t(s.format.selected)].text, u"Uncompressed PCM");
    EXPECT_EQ(s.rate.items[size_t(s.rate.selected)].text, u"44100");
    EXPECT_EQ(s.bits.items[size_t(s.bits.selected)].text, u"24");
    EXPECT_EQ(s.channels.items[size_t(s.channels.selected)].text, u"2");
    // Changing audio2 alone moves the selection, so the page reads that format and not audio.
    // 96000 is not among the offered rates, and the page then shows the first item.
    r->audio2.sampleRate = 96000;
    EXPECT_EQ(AudioPage::Fill(*r.r).rate.selected, 0);
    // unchecked: only the flag changes
    SfAudioFormatRecord before = r->audio;
    // The values differ from those in the record, so an Apply that wrote them despite the cleared
    // flag would be caught by the comparison.
    AudioPage::Apply(*r.r, false, 1, 22050, 16, 1);
    EXPECT_EQ(r->includeAudio, 0u);
    EXPECT_EQ(std::memcmp(&before, &r->audio, sizeof before), 0);
    AudioPage::Apply(*r.r, true, 1, 22050, 16, 1);
    EXPECT_EQ(r->includeAudio, 1u);
    EXPECT_EQ(r->audio.sampleRate, 22050u);
    EXPECT_EQ(r->audio2.channels, 1);
    // One channel of 16 bits makes 2 bytes, so Apply recomputes the derived fields along with the
    // chosen ones.
    EXPECT_EQ(r->audio2.blockAlign, 2);
}

} // namespace
