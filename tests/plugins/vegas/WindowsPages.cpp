// The property pages of the Windows DLL as the host shows them: made by the
// render-file class, handed a template site, activated in a window of ours,
// driven through their controls and screenshotted.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Riff.h"
#include "WindowShot.h"
#include "host/VegasHost.h"

namespace {

int failures = 0;
// Folder for the screenshots, from --shots=; when empty, none are taken.
std::string shots;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

// the object the host sets on a page, with its template site
struct Site final : SfTemplateSite {
    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override {
        if (iid == IID_SfTemplateSite || iid == IID_SfUnknown) {
            *out = static_cast<SfTemplateSite*>(this);
            return SF_S_OK;
        }
        *out = nullptr;
        return SF_E_NOINTERFACE;
    }
    uint32_t SF_CALL AddRef() override { return 2; }
    uint32_t SF_CALL Release() override { return 1; }
    // The index and the last argument are ignored: there is one template, and the page gets the
    // very record main holds. That is why main can check a page's edits by reading record.
    SfResult SF_CALL GetTemplate(SfTemplateRecord** out, int32_t, intptr_t) override {
        *out = record;
        return SF_S_OK;
    }
    SfResult SF_CALL SetTemplate(SfTemplateRecord* r) override {
        applied = r;
        return SF_S_OK;
    }
    SfTemplateRecord* record = nullptr;
    SfTemplateRecord* applied = nullptr;
};

// Handles waiting messages in 20 rounds with a 10 ms pause after each, so at least about 200 ms,
// which gives messages posted late a chance. PeekMessageW is used because GetMessageW would block
// on an empty queue.
void Pump() {
    MSG m;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        Sleep(10);
    }
}

void Shot(HWND w, const char* name) {
    if (shots.empty())
        return;
    // Repaints the frame and all its children at once, so the bitmap shows the controls as they
    // are now.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    Pump();
    zltest::SaveWindowBmp(w, shots + "\\" + name + ".bmp");
}

// Text of the selected entry, or an empty string when nothing is selected, so a comparison with an
// expected text simply fails.
std::wstring ComboText(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    wchar_t buf[128] = {};
    if (at != CB_ERR)
        SendMessageW(c, CB_GETLBTEXT, WPARAM(at), LPARAM(buf));
    return buf;
}

// Selects an entry by its exact text as a user would. CB_SETCURSEL sends no notification of its
// own, so the CBN_SELCHANGE the page reacts to is sent by hand. SendMessageW returns after the
// dialog has handled it, and the record can be checked right away. A text that is not in the list
// gives CB_ERR, which clears the selection.
void Choose(HWND dialog, int id, const wchar_t* text) {
    HWND c = GetDlgItem(dialog, id);
    LRESULT at = SendMessageW(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    SendMessageW(c, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(c));
}

HWND Frame(const wchar_t* title) {
    // #32770 is the system's dialog class, so no window class has to be registered for the frame.
    HWND w = CreateWindowExW(0, L"#32770", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 520, 280, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    Pump();
    return w;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--shots=", 8) == 0)
            shots = argv[i] + 8;
    HMODULE module = LoadLibraryW(L"zephlaneplug.dll");
    Check(module != nullptr, "LoadLibrary");
    if (!module)
        return 1;
    auto entry = reinterpret_cast<SfDllGetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    const SfGuid filterClass = {0x5A1E7C40, 0x3B9D, 0x4F61, {0x9E, 0x27, 0x0C, 0x8D, 0x4B, 0x6A, 0x1F, 0x01}};
    void* out = nullptr;
    Check(entry(filterClass, IID_SfClassFactory, &out) == SF_S_OK, "factory");
    auto* factory = static_cast<SfClassFactory*>(out);
    Check(factory->CreateInstance(nullptr, IID_ISfRenderFileClass, &out) == SF_S_OK, "render class");
    factory->Release();
    auto* cls = static_cast<ISfRenderFileClass*>(out);
    SfTemplateRecord* record = nullptr;
    // The record comes from the class but belongs to the caller, who frees it at the end. Both
    // pages work on it through the site, so what the video page changed is still there when the
    // audio page opens.
    Check(cls->GetTemplate(&record, 1) == SF_S_OK, "template");
    Site site;
    site.record = record;
    SfUnknown* object = &site;

    // the video page
    SfUnknown* unknown = nullptr;
    Check(cls->CreatePropertyPage(0, &unknown) == SF_S_OK, "video page");
    auto* page = static_cast<ISfFileIOPropertyPage*>(unknown);
    SfPageInfo info{};
    Check(page->GetPageInfo(&info) == SF_S_OK && info.cb == 48 && std::u16string(info.title) == u"Video" &&
              info.size.cx == 300 && info.size.cy == 150,
          "video page information");
    // The title was allocated for the caller, who frees it.
    CoTaskMemFree(info.title);
    // before the site and the objects the host hands over a copy of the
    // template, and it calls the page's last slot: both by slot number
    {
        // The first pointer in the object leads to its table of functions. Slots count from 0,
        // with QueryInterface, AddRef and Release as 0 to 2, and the object itself must be passed
        // as the first argument.
        void** slots = *reinterpret_cast<void***>(page);
        uint8_t hostInfo[56] = {};
        auto copy = reinterpret_cast<SfResult (*)(void*, const SfTemplateRecord*, const void*)>(slots[14]);
        auto last = reinterpret_cast<SfResult (*)(void*)>(slots[15]);
        Check(copy(page, record, hostInfo) == SF_S_OK, "template copy (slot 14)");
        Check(last(page) == SF_S_OK, "slot 15");
        // Counts of 2 and then 1 show that the call through slot 15 took no reference away.
        Check(page->AddRef() == 2 && page->Release() == 1, "the page still alive after slot 15");
    }
    HWND frame = Frame(L"Video page");
    SfRect rect{0, 0, 480, 230};
    // The order is part of the test: a page without objects must refuse to activate, and a second
    // site must be refused while one is set.
    Check(page->Activate(frame, &rect, 0) == SF_E_UNEXPECTED, "activate before objects");
    Check(page->SetPageSite(object) == SF_S_OK && page->SetPageSite(object) == SF_E_UNEXPECTED, "page site");
    Check(page->SetObjects(1, &object) == SF_S_OK, "objects");
    Check(page->Activate(frame, &rect, 0) == SF_S_OK, "activate");
    // This refusal is the expected answer; the dialog made by Activate is looked up right after
    // it.
    Check(page->Show(SW_SHOWNOACTIVATE) == SF_E_INVALIDARG, "show no-activate");
    HWND dialog = FindWindowExW(frame, nullptr, nullptr, nullptr);
    Check(dialog != nullptr, "dialog window");
    Check(SendMessageW(GetDlgItem(dialog, 1001), CB_GETCOUNT, 0, 0) == 17, "17 formats");
    Check(ComboText(dialog, 1001) == L"Zephlane 8-bit RGB", "selected format");
    Check(page->IsPageDirty() == SF_S_FALSE, "clean page");
    // The choice goes straight into the record, before Apply. Apply then passes that record to
    // SetTemplate and makes the page clean again.
    Choose(dialog, 1001, L"Zephlane 8-bit RGBA");
    Check(record->compressedBitmap.biCompression == FourCC("Z8RA") && record->compressedBitmap.biBitCount == 32 &&
              record->renderBitmap.biCompression == 0 && record->renderBitmap.biBitCount == 32 && record->video.alpha == 1,
          "8-bit RGBA chosen");
    Check(page->IsPageDirty() == SF_S_OK, "dirty page");
    Shot(frame, "video_page");
    Check(page->Apply() == SF_S_OK && site.applied == record && page->IsPageDirty() == SF_S_FALSE, "apply");
    Check(page->Deactivate() == SF_S_OK, "deactivate");
    // Objects and site are taken back before the last Release, whose 0 shows that nothing still
    // holds the page.
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    Check(page->Release() == 0, "video page released");
    DestroyWindow(frame);

    // the audio page
    Check(cls->CreatePropertyPage(1, &unknown) == SF_S_OK, "audio page");
    page = static_cast<ISfFileIOPropertyPage*>(unknown);
    frame = Frame(L"Audio page");
    // The same order as for the video page: site, objects, then Activate.
    page->SetPageSite(object);
    page->SetObjects(1, &object);
    Check(page->Activate(frame, &rect, 0) == SF_S_OK, "activate audio");
    dialog = FindWindowExW(frame, nullptr, nullptr, nullptr);
    Check(ComboText(dialog, 1003) == L"Uncompressed PCM" && ComboText(dialog, 1009) == L"48000" &&
              ComboText(dialog, 1011) == L"16" && ComboText(dialog, 1013) == L"2",
          "audio selections");
    Check(IsDlgButtonChecked(dialog, 1014) == BST_CHECKED && IsWindowEnabled(GetDlgItem(dialog, 1009)), "audio included");
    Choose(dialog, 1009, L"44100");
    Choose(dialog, 1011, L"24");
    // 24-bit stereo takes 2 channels of 3 bytes, hence a block of 6.
    Check(record->audio.sampleRate == 44100 && record->audio2.sampleType == 18 && record->audio2.blockAlign == 6,
          "44100 Hz 24-bit");
    Shot(frame, "audio_page");
    // Unlike a selection set by message, BM_CLICK makes the button notify its parent itself.
    // Leaving audio out disables the rate box but must keep the chosen 44100 in the record.
    SendMessageW(GetDlgItem(dialog, 1014), BM_CLICK, 0, 0);
    Pump();
    Check(record->includeAudio == 0 && !IsWindowEnabled(GetDlgItem(dialog, 1009)) && record->audio.sampleRate == 44100,
          "audio left out");
    Shot(frame, "audio_page_unchecked");
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    Check(page->Release() == 0, "audio page released");
    DestroyWindow(frame);

    // Freed only after both pages are gone, as the site handed this pointer to them.
    CoTaskMemFree(record);
    cls->Release();
    std::printf(failures ? "%d failures\n" : "all passed\n", failures);
    return failures ? 1 : 0;
}
