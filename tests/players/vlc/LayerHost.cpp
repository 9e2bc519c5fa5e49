// Host of our own for every generation built against our VLC declarations:
// loads the built module, reads its descriptor, and drives the decoder the
// way that generation's VLC does.
#include "FakeCore.h"

#include "Descriptor.h"
#include "Driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

// Two levels are needed: the outer macro expands its argument first, and the inner one then quotes
// the result. With one level the text would be the macro's own name.
#define ZL_STR2(x) #x
#define ZL_STR(x) ZL_STR2(x)

using namespace zlvlctest;

namespace {

using Entry = int (*)(vlc_set_cb, void*);
using OpenFn = int (*)(vlc_object_t*);
using CloseFn = void (*)(vlc_object_t*);

const char* const kEntryName = ZL_STR(ZL_VLC_ENTRY_NAME);

// The load runs once, on the first call, and its result is kept, a failed load included. The
// module is not unloaded, so the open and close pointers taken from a Descriptor stay valid for
// the whole run.
Entry LoadEntry()
{
    static Entry entry = [] {
#if defined(_WIN32)
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string dir(path, n);
        // Keeps the directory of the test program with its trailing separator, so the module is
        // loaded from beside it. With no separator in the path, find_last_of gives npos, npos + 1
        // is 0, and the directory becomes empty.
        dir = dir.substr(0, dir.find_last_of("\\/") + 1);
        HMODULE m = LoadLibraryA((dir + ZL_VLC_MODULE).c_str());
        return m ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(m, kEntryName))) : nullptr;
#else
        // RTLD_NOW resolves the module's functions at load time, so a missing core function fails
        // here and not in the middle of a decode.
        void* m = dlopen(ZL_VLC_MODULE, RTLD_NOW | RTLD_LOCAL);
        return m ? reinterpret_cast<Entry>(dlsym(m, kEntryName)) : nullptr;
#endif
    }();
    return entry;
}

Descriptor Describe(int failAt = -1)
{
    Descriptor d;
    d.generation = ZL_VLC_GEN;
    d.failAt = failAt;
    Entry entry = LoadEntry();
    // ASSERT_NE cannot be used in a function that returns a value, so a failed load is reported
    // here and the Descriptor goes back with null open and close.
    EXPECT_NE(entry, nullptr) << ZL_VLC_MODULE;
    if (entry != nullptr)
        d.result = entry(&Descriptor::Callback, &d);
    return d;
}

TEST(Descriptor, RecordsEveryPropertyAndFailures)
{
    CheckDescriptor(&Describe, ZL_VLC_GEN);
}

// block has to stay first, because ReleaseBlock casts the block_t pointer back to this record.
// memory keeps the allocation itself, so the release does not depend on where p_buffer points by
// then.
struct HostBlock {
    block_t block;
    uint8_t* memory;
    Driver* owner;
};

class LayerDriver : public Driver {
public:
    LayerDriver()
    {
        ++drivers_;
        Descriptor d = Describe();
        open_ = reinterpret_cast<OpenFn>(d.open);
        close_ = reinterpret_cast<CloseFn>(d.close);
    }
    ~LayerDriver() override
    {
        // Close has to come before the count goes down, as it looks for leftover pictures only
        // while drivers_ is 1.
        Close();
        --drivers_;
    }
    int Generation() const override { return ZL_VLC_GEN; }

    bool Open(const OpenArgs& a) override
    {
        Close();
        // The parentheses zero the record, so callbacks and fields not set below are null or 0.
        dec_ = new decoder_t();
        dec_->p_owner = this;
        dec_->fmt_in.i_cat = VIDEO_ES;
        dec_->fmt_in.i_codec = a.fourcc;
        dec_->fmt_in.video.i_width = a.width;
        dec_->fmt_in.video.i_height = a.height;
        dec_->fmt_in.video.i_frame_rate = a.rate;
        dec_->fmt_in.video.i_frame_rate_base = a.base;
        if (!a.extra.empty()) {
            // Allocated with malloc because Free hands it to std::free.
            dec_->fmt_in.p_extra = std::malloc(a.extra.size());
            std::memcpy(dec_->fmt_in.p_extra, a.extra.data(), a.extra.size());
            dec_->fmt_in.i_extra = int(a.extra.size());
        }
        dec_->pf_vout_buffer_new = &NewPicture;
#if ZL_VLC_GEN >= 30
        dec_->pf_vout_format_update = &FormatUpdate;
        dec_->pf_queue_video = &Queue;
#else
        dec_->psz_object_type = "decoder";
        dec_->pf_vout_buffer_del = &DeletePicture;
#endif
        // p_owner and the callbacks are in place by now, so the module may already use them while
        // opening. After a refusal opened_ is still false, so Free leaves the output format's
        // extra data alone and close_ is not called.
        if (open_(reinterpret_cast<vlc_object_t*>(dec_)) != VLC_SUCCESS) {
            EXPECT_EQ(dec_->p_sys, nullptr);
            Free();
            return false;
        }
        opened_ = true;
        return true;
    }

    void Decode(const Bytes& data, int64_t pts, int64_t dts, bool corrupt) override
    {
        ASSERT_NE(dec_, nullptr);
        HostBlock* b = new HostBlock{};
        b->owner = this;
        // exactly sized, so that reading beyond it is caught
        b->memory = data.empty() ? nullptr : new uint8_t[data.size()];
        if (!data.empty())
            std::memcpy(b->memory, data.data(), data.size());
        b->block.p_buffer = b->memory;
        b->block.i_buffer = data.size();
        b->block.i_pts = pts;
        b->block.i_dts = dts;
        b->block.i_flags = corrupt ? (ZL_VLC_GEN >= 30 ? BLOCK_FLAG_CORRUPTED_30 : BLOCK_FLAG_CORRUPTED_2X) : 0;
        b->block.pf_release = &ReleaseBlock;
        ++blocksGiven;
#if ZL_VLC_GEN >= 30
        // The block now belongs to the decoder, which gives it back through pf_release, and a
        // finished picture comes in through Queue.
        EXPECT_EQ(dec_->pf_decode(dec_, &b->block), VLC_SUCCESS);
#else
        block_t* ref = &b->block;
        picture_t* pic = dec_->pf_decode_video(dec_, &ref);
        // A 2.x decoder takes the block by clearing the caller's pointer; one left set would mean
        // it was not consumed.
        EXPECT_EQ(ref, nullptr);
        if (pic != nullptr)
            Keep(pic);
#endif
    }

    void DecodeNothing() override
    {
#if ZL_VLC_GEN >= 30
        EXPECT_EQ(dec_->pf_decode(dec_, nullptr), VLC_SUCCESS);
#else
        block_t* none = nullptr;
        EXPECT_EQ(dec_->pf_decode_video(dec_, nullptr), nullptr);
        EXPECT_EQ(dec_->pf_decode_video(dec_, &none), nullptr);
#endif
    }

    void Flush() override
    {
#if ZL_VLC_GEN >= 30
        dec_->pf_flush(dec_);
#endif
    }

    void Close() override
    {
        if (dec_ == nullptr)
            return;
        if (opened_) {
            close_(reinterpret_cast<vlc_object_t*>(dec_));
            EXPECT_EQ(dec_->p_sys, nullptr);
        }
        Free();
        pictures.clear();
        EXPECT_EQ(releasedBehindOwner, 0) << "2.x decoder pictures go back through decoder_DeletePicture";
        // The picture count is shared by all drivers, so another live driver's decoder could still
        // hold some. Only the last one can demand zero.
        if (drivers_ == 1) {
            EXPECT_EQ(zl_fake_pictures_alive(), 0) << "every picture is given back";
        }
    }

    int picturesDeleted = 0;     // through decoder_DeletePicture (2.x)
    int releasedBehindOwner = 0; // 2.x decoder pictures put through picture_Release

    uint32_t OutCodec() const override { return dec_ ? dec_->fmt_out.i_codec : 0; }
    unsigned OutWidth() const override { return dec_ ? dec_->fmt_out.video.i_width : 0; }
    unsigned OutHeight() const override { return dec_ ? dec_->fmt_out.video.i_height : 0; }

private:
    static LayerDriver* Of(decoder_t* dec) { return static_cast<LayerDriver*>(dec->p_owner); }

    static picture_t* NewPicture(decoder_t* dec)
    {
        if (Of(dec)->refusePictures)
            return nullptr;
        // 2.x has no format update: the picture follows the output format
        EXPECT_EQ(dec->fmt_out.video.i_chroma, dec->fmt_out.i_codec);
        picture_t* pic = zl_fake_picture_new(&dec->fmt_out.video);
#if ZL_VLC_GEN < 30
        // the owner's picture: picture_Release on it is a fault
        if (pic != nullptr) {
            // Replaces the destroy function set by zl_fake_picture_new, so a picture_Release that
            // drops the last reference is counted. DeletePicture and Keep free the picture
            // directly and do not pass through here.
            pic->gc.pf_destroy = &ReleasedBehindOwner;
            pic->gc.p_sys = Of(dec);
        }
#endif
        return pic;
    }
#if ZL_VLC_GEN < 30
    static void DeletePicture(decoder_t* dec, picture_t* pic)
    {
        ++Of(dec)->picturesDeleted;
        zl_fake_picture_free(pic);
    }
    static void ReleasedBehindOwner(picture_t* pic)
    {
        ++static_cast<LayerDriver*>(pic->gc.p_sys)->releasedBehindOwner;
        zl_fake_picture_free(pic);
    }
#endif
#if ZL_VLC_GEN >= 30
    static int FormatUpdate(decoder_t* dec) { return Of(dec)->refuseFormat ? -1 : 0; }
    static int Queue(decoder_t* dec, picture_t* pic)
    {
        Of(dec)->Keep(pic);
        return 0;
    }
#endif
    static void ReleaseBlock(block_t* block)
    {
        HostBlock* b = reinterpret_cast<HostBlock*>(block);
        // The owner is reached through the block, so the driver has to outlive the blocks it hands
        // out.
        ++b->owner->blocksReleased;
        delete[] b->memory;
        delete b;
    }

    // the host takes the picture (2.x: its owner shows and frees it)
    void Keep(picture_t* pic)
    {
        // The rows are copied first, as the plane memory goes away with the picture below.
        pictures.push_back(CopyPicture(*pic));
#if ZL_VLC_GEN >= 30
        picture_Release(pic);
#else
        zl_fake_picture_free(pic);
#endif
    }

    // Needs a non-null dec_. Resetting opened_ makes a second Close return early and lets Open
    // start afresh.
    void Free()
    {
        std::free(dec_->fmt_in.p_extra);
        if (opened_)
            std::free(dec_->fmt_out.p_extra);
        delete dec_;
        dec_ = nullptr;
        opened_ = false;
    }

    static inline std::atomic<int> drivers_{0};
    OpenFn open_ = nullptr;
    CloseFn close_ = nullptr;
    decoder_t* dec_ = nullptr;
    bool opened_ = false;
};

#if ZL_VLC_GEN < 30
// A 2.x decoder picture that is not returned goes back to the decoder's
// owner through decoder_DeletePicture, never through picture_Release.
TEST(OwnerPictures, FailedDecodesGiveThePictureBackToTheOwner)
{
    Stream s;
    ASSERT_TRUE(MakeStream(101, 32, 16, 1, s));
    const Bytes& frame = s.frames[0];
    Bytes truncated(frame.begin(), frame.begin() + ptrdiff_t(frame.size() / 2));
    Stream wider;
    ASSERT_TRUE(MakeStream(101, 48, 16, 1, wider));
    const Bytes& otherHeader = wider.frames[0]; // another stream's frame
    Bytes damaged = frame;
    // Keeps the first 64 bytes and overwrites every third byte after them with the low 8 bits of
    // its index.
    for (size_t i = 64; i < damaged.size(); i += 3)
        damaged[i] = uint8_t(i);
    LayerDriver d;
    OpenArgs a;
    a.fourcc = FourCC("ZPLN");
    a.extra = s.header;
    ASSERT_TRUE(d.Open(a));
    int failed = 0;
    const Bytes* const bad[] = {&truncated, &otherHeader, &damaged};
    for (const Bytes* b : bad) {
        d.Decode(*b, 1000, 0, false);
        if (d.pictures.empty())
            ++failed;
        // Cleared so that the next empty() check speaks for the next input alone.
        d.pictures.clear();
    }
    // One of the three inputs may still yield a picture. Each that does not must have sent exactly
    // one picture back to the owner, so the deleted count equals failed.
    EXPECT_GE(failed, 2);
    EXPECT_EQ(d.picturesDeleted, failed);
    EXPECT_EQ(d.releasedBehindOwner, 0);
    d.Decode(frame, 2000, 0, false);
    ASSERT_EQ(d.pictures.size(), 1u);
    EXPECT_EQ(d.picturesDeleted, failed) << "a returned picture is not deleted";
    d.Close();
    EXPECT_EQ(zl_fake_pictures_alive(), 0);
}
#endif

} // namespace

std::unique_ptr<Driver> zlvlctest::MakeDriver()
{
    return std::make_unique<LayerDriver>();
}
