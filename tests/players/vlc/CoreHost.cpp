// VLC's own 3.0 core as the host: the core finds the built module in
// VLC_PLUGIN_PATH, picks it for the stream by itself and drives it through
// the decoder owner callbacks.
#define MODULE_STRING "zephlane_test"
#include <vlc_common.h>
#include <vlc_block.h>
#include <vlc_codec.h>
#include <vlc_modules.h>
#include <vlc_picture.h>
#include <vlc_plugin.h>

#include "Descriptor.h"
#include "Driver.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

// exported by libvlccore, not declared in its headers
extern "C" {
// C linkage carries no argument types, so a signature that differs from the library's would still
// link.
libvlc_int_t* libvlc_InternalCreate(void);
int libvlc_InternalInit(libvlc_int_t*, int, const char* const[]);
void libvlc_InternalCleanup(libvlc_int_t*);
void libvlc_InternalDestroy(libvlc_int_t*);
}

using namespace zlvlctest;

namespace {

// Starts the core once, on first use, even when two threads ask together. A failed start is
// remembered as null and not tried again; a running core is kept until the process ends.
libvlc_int_t* Core()
{
    static libvlc_int_t* vlc = [] {
        // Has to be set before the init call, which is when the core looks for plugins.
        setenv("VLC_PLUGIN_PATH", ZL_VLC_MODULE_DIR, 1);
        libvlc_int_t* v = libvlc_InternalCreate();
        const char* const argv[] = {"--no-plugins-cache", "--ignore-config", "--quiet"};
        if (v != nullptr && libvlc_InternalInit(v, 3, argv) != VLC_SUCCESS) {
            libvlc_InternalDestroy(v);
            v = nullptr;
        }
        return v;
    }();
    return vlc;
}

// Calls the module's entry function directly, without a running core, and lets
// Descriptor::Callback record what it sets. The library is loaded once and stays loaded across
// calls.
Descriptor Describe(int failAt)
{
    Descriptor d;
    d.generation = 30;
    d.failAt = failAt;
    static void* module = dlopen(ZL_VLC_MODULE_DIR "/libzephlane_plugin.so", RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr);
    // The 3.0 ABI suffix is part of the symbol name, so a module built for another ABI gives null
    // here.
    auto entry = module ? reinterpret_cast<int (*)(vlc_set_cb, void*)>(dlsym(module, "vlc_entry__3_0_0f")) : nullptr;
    EXPECT_NE(entry, nullptr);
    if (entry != nullptr)
        d.result = entry(&Descriptor::Callback, &d);
    return d;
}

TEST(CoreDescriptor, RecordsEveryPropertyAndFailures)
{
    CheckDescriptor(&Describe, 30);
}

// block must stay the first member: ReleaseBlock casts the block_t pointer it receives back to
// HostBlock.
struct HostBlock {
    block_t block;
    uint8_t* bytes;
    Driver* owner;
};

// Plays the decoder's owner, for one decoder at a time. The callbacks are plain C functions and
// find their driver through p_queue_ctx.
class CoreDriver : public Driver {
public:
    CoreDriver() { EXPECT_NE(Core(), nullptr); }
    ~CoreDriver() override { Close(); }
    int Generation() const override { return 30; }

    bool Open(const OpenArgs& a) override
    {
        Close();
        if (Core() == nullptr)
            return false;
        dec_ = static_cast<decoder_t*>(vlc_object_create(Core(), sizeof(decoder_t)));
        es_format_Init(&dec_->fmt_in, VIDEO_ES, a.fourcc);
        es_format_Init(&dec_->fmt_out, VIDEO_ES, 0);
        dec_->fmt_in.video.i_width = dec_->fmt_in.video.i_visible_width = a.width;
        dec_->fmt_in.video.i_height = dec_->fmt_in.video.i_visible_height = a.height;
        dec_->fmt_in.video.i_frame_rate = a.rate;
        dec_->fmt_in.video.i_frame_rate_base = a.base;
        if (!a.extra.empty()) {
            // Needs malloc, because es_format_Clean releases p_extra with free.
            dec_->fmt_in.p_extra = std::malloc(a.extra.size());
            std::memcpy(dec_->fmt_in.p_extra, a.extra.data(), a.extra.size());
            dec_->fmt_in.i_extra = a.extra.size();
        }
        // The callbacks go in before module_need, since that runs the module's open function on
        // this decoder.
        dec_->pf_vout_format_update = &FormatUpdate;
        dec_->pf_vout_buffer_new = &NewPicture;
        dec_->pf_queue_video = &Queue;
        dec_->p_queue_ctx = this;
        // No module is named, so the core probes by capability; the name check below shows which
        // one it chose.
        module_ = module_need(dec_, "video decoder", nullptr, false);
        if (module_ == nullptr) {
            Free();
            return false;
        }
        EXPECT_STREQ(module_get_object(module_), "Zephlane");
        return true;
    }

    void Decode(const Bytes& data, int64_t pts, int64_t dts, bool corrupt) override
    {
        ASSERT_NE(module_, nullptr);
        // exactly sized, so that reading beyond it is caught
        HostBlock* b = new HostBlock{};
        b->owner = this;
        b->bytes = data.empty() ? nullptr : new uint8_t[data.size()];
        if (!data.empty())
            std::memcpy(b->bytes, data.data(), data.size());
        // block_Init resets the block's fields, so the release function, timestamps and flags are
        // set after it. A timestamp of 0 means none in 3.0.
        block_Init(&b->block, b->bytes, data.size());
        b->block.pf_release = &ReleaseBlock;
        block_t* block = &b->block;
        block->i_pts = pts;
        block->i_dts = dts;
        block->i_flags = corrupt ? BLOCK_FLAG_CORRUPTED : 0;
        // The decoder owns the block from here on; ReleaseBlock does the matching count when it
        // lets go.
        ++blocksGiven;
        EXPECT_EQ(dec_->pf_decode(dec_, block), VLCDEC_SUCCESS);
    }

    // A null block is the 3.0 request to drain.
    void DecodeNothing() override { EXPECT_EQ(dec_->pf_decode(dec_, nullptr), VLCDEC_SUCCESS); }
    void Flush() override { dec_->pf_flush(dec_); }

    void Close() override
    {
        if (dec_ == nullptr)
            return;
        // The module closes while the decoder still exists, and must leave p_sys null. The
        // recorded pictures go as well, so compare them before closing.
        if (module_ != nullptr)
            module_unneed(dec_, module_);
        module_ = nullptr;
        EXPECT_EQ(dec_->p_sys, nullptr);
        Free();
        pictures.clear();
    }

    uint32_t OutCodec() const override { return dec_ ? dec_->fmt_out.i_codec : 0; }
    unsigned OutWidth() const override { return dec_ ? dec_->fmt_out.video.i_width : 0; }
    unsigned OutHeight() const override { return dec_ ? dec_->fmt_out.video.i_height : 0; }

private:
    static CoreDriver* Of(decoder_t* dec) { return static_cast<CoreDriver*>(dec->p_queue_ctx); }

    static int FormatUpdate(decoder_t* dec)
    {
        if (Of(dec)->refuseFormat)
            return -1;
        // NewPicture allocates by i_chroma while OutCodec reports i_codec, so the two have to
        // agree.
        EXPECT_EQ(dec->fmt_out.video.i_chroma, dec->fmt_out.i_codec);
        return 0;
    }
    static picture_t* NewPicture(decoder_t* dec)
    {
        if (Of(dec)->refusePictures)
            return nullptr;
        return picture_NewFromFormat(&dec->fmt_out.video);
    }
    static int Queue(decoder_t* dec, picture_t* pic)
    {
        CoreDriver* self = Of(dec);
        // The picture belongs to this callback, so its pixels are copied before it is released.
        self->pictures.push_back(CopyPicture(*pic));
        picture_Release(pic);
        return 0;
    }
    static void ReleaseBlock(block_t* block)
    {
        HostBlock* b = reinterpret_cast<HostBlock*>(block);
        ++b->owner->blocksReleased;
        delete[] b->bytes;
        delete b;
    }

    // Needs a non-null dec_. Nulling it afterwards is what makes Close and the Out getters treat
    // the driver as closed.
    void Free()
    {
        es_format_Clean(&dec_->fmt_in);
        es_format_Clean(&dec_->fmt_out);
        vlc_object_release(dec_);
        dec_ = nullptr;
    }

    decoder_t* dec_ = nullptr;
    module_t* module_ = nullptr;
};

} // namespace

// The shared decode cases reach this host only through this function.
std::unique_ptr<Driver> zlvlctest::MakeDriver()
{
    return std::make_unique<CoreDriver>();
}
