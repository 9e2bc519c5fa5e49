// The two property pages as Win32 dialogs: a thin shell over the page rules
// of PageModels.h.
#include <windows.h>
#include <objbase.h>

#include <cstring>

#include "PageModels.h"
#include "PluginServer.h"
#include "RenderFile.h"

namespace vegas {

namespace {

INT_PTR CALLBACK PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Deleted through its virtual destructor by its last Release.
class CBasicPropertyPage : public SfObject<CBasicPropertyPage, ISfFileIOPropertyPage> {
public:
    // The base of both pages keeps the window, the sites and the dirty flag; a derived class adds
    // its title, the filling of its controls and its command handling. The working order is
    // SetObjects with one object, Activate, Apply for changes, then Deactivate.
    explicit CBasicPropertyPage(int dialog) : dialog_(dialog) {}

    SfResult SF_CALL QueryInterface(const SfGuid& iid, void** out) override {
        return query(iid, out, IID_ISfFileIOPropertyPage, IID_SfPropertyPage);
    }

    // A site must be cleared with null before another can be set; setting twice or clearing twice
    // gives SF_E_UNEXPECTED. The page holds a reference in between.
    SfResult SF_CALL SetPageSite(SfUnknown* site) override {
        if (site) {
            if (pageSite_)
                return SF_E_UNEXPECTED;
            site->AddRef();
            pageSite_ = site;
        } else {
            if (!pageSite_)
                return SF_E_UNEXPECTED;
            pageSite_->Release();
            pageSite_ = nullptr;
        }
        return SF_S_OK;
    }

    SfResult SF_CALL Activate(void* parent, const SfRect* rect, int32_t) override {
        if (!rect)
            return SF_E_POINTER;
        // SetObjects must come first, since WM_INITDIALOG takes the record from the site attached
        // there. A page has one window at a time.
        if (!objectsSet_ || window_)
            return SF_E_UNEXPECTED;
        SfResult r = beforeActivate();
        if (r < 0)
            return r;
        // WM_INITDIALOG arrives inside this call with the page as lParam, so window_ is set and
        // the controls are filled before it returns. The rectangle is just checked for null;
        // placing the window is left to Move.
        HWND w = CreateDialogParamW(HINSTANCE(ModuleHandle()), MAKEINTRESOURCEW(dialog_), HWND(parent), PageDialogProc,
                                    LPARAM(this));
        if (!w)
            return SF_E_OUTOFMEMORY;
        window_ = w;
        return Show(SW_SHOWNORMAL);
    }

    SfResult SF_CALL Deactivate() override {
        if (!window_)
            return SF_S_OK;
        SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CONTROLPARENT));
        SfResult r = SF_S_OK;  // before-deactivate hook
        // window_ is cleared first, so the page already counts as inactive while DestroyWindow
        // sends WM_DESTROY.
        HWND w = window_;
        window_ = nullptr;
        DestroyWindow(w);
        return r;
    }

    SfResult SF_CALL SetObjects(uint32_t count, SfUnknown** objects) override {
        if (count == 1) {
            if (!objects || !objects[0])
                return SF_E_POINTER;
            objectsSet_ = true;
            return attach(objects[0]);
        }
        if (count == 0) {
            objectsSet_ = false;
            detach();
            return SF_S_OK;
        }
        return SF_E_UNEXPECTED;
    }

    SfResult SF_CALL Show(uint32_t command) override {
        if (!window_)
            return SF_E_UNEXPECTED;
        if (command != SW_HIDE && command != SW_SHOWNORMAL && command != SW_SHOW)
            return SF_E_INVALIDARG;
        ShowWindow(window_, int(command));
        InvalidateRect(window_, nullptr, TRUE);
        return SF_S_OK;
    }

    SfResult SF_CALL Move(const SfRect* rect) override {
        if (!rect)
            return SF_E_POINTER;
        if (!window_)
            return SF_E_UNEXPECTED;
        // The rectangle holds edges, MoveWindow wants a size: left 10 and right 310 give a width
        // of 300.
        MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return SF_S_OK;
    }

    SfResult SF_CALL IsPageDirty() override { return dirty_ ? SF_S_OK : SF_S_FALSE; }

    SfResult SF_CALL Apply() override {
        // A changed page hands its record to the template site. An unchanged one sends nothing and
        // reports success, provided an object and a page site are set.
        if (dirty_)
            return applyTemplateToSite();
        return objectsSet_ && pageSite_ ? SF_S_OK : SF_E_UNEXPECTED;
    }

    SfResult SF_CALL Help(const char16_t*) override { return SF_E_NOTIMPL; }
    SfResult SF_CALL TranslateAccelerator(void*) override { return SF_E_NOTIMPL; }

    SfResult SF_CALL SetTemplateCopy(const SfTemplateRecord* record, const void* block32) override {
        if (!record || !block32)
            return SF_E_INVALIDARG;
        uint32_t size = record->totalSize;
        if (size < sizeof(uint32_t) || size > 0x7FFFFFFF)
            return SF_E_INVALIDARG;
        // A fresh buffer is needed when the copy grows, and also when the caller passes the page's
        // own copy, because memcpy must not get overlapping ranges. With a capacity of 100, a
        // record of 80 bytes is written in place and the capacity stays 100; one of 120 bytes gets
        // a new buffer.
        if (size > copyCapacity_ || reinterpret_cast<const void*>(record) == copy_) {
            auto* fresh = static_cast<uint8_t*>(std::calloc(size, 1));
            if (!fresh)
                return SF_E_OUTOFMEMORY;
            std::memcpy(fresh, record, size);
            // Freed after the copying, since record may be the old buffer itself. A failed
            // allocation leaves the old copy intact.
            std::free(copy_);
            copy_ = fresh;
            copyCapacity_ = size;
        } else {
            std::memcpy(copy_, record, size);
        }
        std::memcpy(block_, block32, 32);
        return SF_S_OK;
    }
    // the host's last page slot; the class's own virtuals follow it
    SfResult SF_CALL Slot15() override { return SF_S_OK; }

    // the dialog's messages; 1 when not answered
    INT_PTR handlePageMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
        case WM_INITDIALOG: {
            // CreateDialogParamW has not returned yet, so the handle is stored here for
            // fillPageControls, which does nothing without it.
            window_ = window;
            SfResult r = 0;
            // record_ receives the site's record; the page edits it in place and does not free it.
            if (site_)
                r = site_->GetTemplate(&record_, 0, intptr_t(lParam));
            fillPageControls();
            dirty_ = false;
            return r;
        }
        case WM_COMMAND:
            return site_ ? handlePageCommand(window, HIWORD(wParam), LOWORD(wParam)) : 0;
        case WM_HELP:
            return 0;
        case WM_DESTROY:
            // The window can also go down with its parent, without Deactivate. Clearing the handle
            // lets Activate create a new one.
            window_ = nullptr;
            return 1;
        default:
            return 1;
        }
    }

protected:
    friend SfObject;
    // Not public, so a page ends through Release, for which SfObject is a friend. Just the two
    // sites are counted references.
    virtual ~CBasicPropertyPage() {
        if (site_)
            site_->Release();
        if (pageSite_)
            pageSite_->Release();
        std::free(copy_);
    }
    virtual SfResult SF_CALL GetPageInfo(SfPageInfo* info) override = 0;
    virtual int fillPageControls() = 0;
    virtual int handlePageCommand(HWND window, int code, int control) = 0;

    SfResult pageInfo(SfPageInfo* info, const char16_t* title) {
        if (!info)
            return SF_E_INVALIDARG;
        size_t n = std::char_traits<char16_t>::length(title) + 1;
        // The title passes to the caller, so it comes from COM's task allocator, as in COM's own
        // property pages. n includes the terminating zero: "Video" takes 6 characters, 12 bytes.
        auto* t = static_cast<char16_t*>(CoTaskMemAlloc(n * sizeof(char16_t)));
        if (!t)
            return SF_E_OUTOFMEMORY;
        std::memcpy(t, title, n * sizeof(char16_t));
        info->cb = 48;
        info->title = t;
        info->size = {300, 150};
        return SF_S_OK;
    }

    static void fillCombo(HWND window, int control, const ComboState& state) {
        HWND combo = GetDlgItem(window, control);
        // Emptied first, so that filling again does not append the items a second time.
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (const PageItem& item : state.items) {
            LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(item.text.c_str()));
            // The data is attached at the position the combo box reported for the new string;
            // selectedData reads it back from there.
            SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(item.data));
        }
        SendMessageW(combo, CB_SETCURSEL, WPARAM(state.selected), 0);
    }
    static uint32_t selectedData(HWND window, int control) {
        HWND combo = GetDlgItem(window, control);
        LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // CB_ERR means no selection and is no index to ask data for, so the result is 0.
        return at == CB_ERR ? 0 : uint32_t(SendMessageW(combo, CB_GETITEMDATA, WPARAM(at), 0));
    }

    HWND window_ = nullptr;
    // Null until WM_INITDIALOG gets it from the site, so the fill and command handlers test it
    // before use.
    SfTemplateRecord* record_ = nullptr;
    // Set when the user changes a control; cleared after the dialog is filled and when the site
    // accepts the record.
    bool dirty_ = false;

private:
    SfResult beforeActivate() { return SF_S_OK; }

    SfResult attach(SfUnknown* object) {
        if (object == object_)
            return SF_S_OK;
        SfTemplateSite* site = nullptr;
        SfResult r = object->QueryInterface(IID_SfTemplateSite, reinterpret_cast<void**>(&site));
        if (site_)
            site_->Release();
        // Both are cleared before the result is checked. After a failed query the page has no
        // site, and the same object offered again is queried again instead of passing the
        // comparison above.
        site_ = nullptr;
        object_ = nullptr;
        if (r != SF_S_OK || !site)
            return r != SF_S_OK ? r : SF_E_NOINTERFACE;
        site_ = site;
        object_ = object;
        return SF_S_OK;
    }
    void detach() {}

    SfResult applyTemplateToSite() {
        if (!record_)
            return SF_E_POINTER;
        if (site_) {
            SfResult r = site_->SetTemplate(record_);
            // A refusal keeps the page dirty, so the next Apply sends the record again.
            if (r >= 0)
                dirty_ = false;
            return r;
        }
        dirty_ = false;
        return SF_S_FALSE;
    }

    int dialog_;
    SfUnknown* pageSite_ = nullptr;
    SfTemplateSite* site_ = nullptr;
    // Compared by address to recognise a repeated attach; no reference is held through it.
    SfUnknown* object_ = nullptr;
    bool objectsSet_ = false;
    uint8_t* copy_ = nullptr;
    uint32_t copyCapacity_ = 0;
    uint8_t block_[32] = {};
};

INT_PTR CALLBACK PageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no page pointer yet and end at
    // the null check below.
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(window, DWLP_USER, lParam);
    auto* page = reinterpret_cast<CBasicPropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!page)
        return TRUE;
    // The page answers 1 for a message it leaves alone, while a dialog procedure returns FALSE for
    // that. A 0 from WM_INITDIALOG therefore becomes TRUE, and Windows sets the default focus.
    return page->handlePageMessage(window, message, wParam, lParam) == 1 ? FALSE : TRUE;
}

class CVideoPropertyPage final : public CBasicPropertyPage {
public:
    CVideoPropertyPage() : CBasicPropertyPage(VideoPage::kDialog) {}
    SfResult SF_CALL GetPageInfo(SfPageInfo* info) override { return pageInfo(info, u"Video"); }

private:
    int fillPageControls() override {
        if (!record_ || !window_)
            return 0;
        fillCombo(window_, VideoPage::kFormat, VideoPage::Fill(*record_));
        return 1;
    }
    int handlePageCommand(HWND window, int code, int control) override {
        if (control != VideoPage::kFormat)
            return 0;
        // Windows sends CBN_SELCHANGE for the user's choice but not for CB_SETCURSEL, so filling
        // the combo box does not mark the page dirty.
        if (code == CBN_SELCHANGE && record_) {
            VideoPage::Select(*record_, selectedData(window, VideoPage::kFormat));
            dirty_ = true;
        }
        return 1;
    }
};

class CAudioPropertyPage final : public CBasicPropertyPage {
public:
    CAudioPropertyPage() : CBasicPropertyPage(AudioPage::kDialog) {}
    SfResult SF_CALL GetPageInfo(SfPageInfo* info) override { return pageInfo(info, u"Audio"); }

private:
    static constexpr int kCombos[4] = {AudioPage::kFormat, AudioPage::kRate, AudioPage::kBits, AudioPage::kChannels};
    void enableCombos(HWND window, bool on) {
        for (int c : kCombos)
            EnableWindow(GetDlgItem(window, c), on);
    }
    int fillPageControls() override {
        if (!record_ || !window_)
            return 0;
        AudioPage::State s = AudioPage::Fill(*record_);
        fillCombo(window_, AudioPage::kFormat, s.format);
        fillCombo(window_, AudioPage::kRate, s.rate);
        fillCombo(window_, AudioPage::kBits, s.bits);
        fillCombo(window_, AudioPage::kChannels, s.channels);
        CheckDlgButton(window_, AudioPage::kInclude, s.include ? BST_CHECKED : BST_UNCHECKED);
        // The combo boxes can be used just while audio is included; handlePageCommand repeats this
        // when the check box changes.
        enableCombos(window_, s.include);
        return 1;
    }
    int handlePageCommand(HWND window, int code, int control) override {
        bool combo = false;
        for (int c : kCombos)
            combo |= control == c;
        if (!combo && control != AudioPage::kInclude)
            return 0;
        // Combo boxes also report focus and drop-down events; these are ignored and do not mark
        // the page dirty.
        if (combo && code != CBN_SELCHANGE)
            return 1;
        bool on = IsDlgButtonChecked(window, AudioPage::kInclude) == BST_CHECKED;
        enableCombos(window, on);
        // Whichever control changed, all values are read again, because Apply rewrites the whole
        // audio format. With the box unchecked they are passed but not used.
        if (record_)
            AudioPage::Apply(*record_, on, selectedData(window, AudioPage::kFormat), selectedData(window, AudioPage::kRate),
                             selectedData(window, AudioPage::kBits), selectedData(window, AudioPage::kChannels));
        dirty_ = true;
        return 1;
    }
};

} // namespace

SfResult CreatePageObject(int32_t page, SfUnknown** out) {
    if (!out)
        return SF_E_INVALIDARG;
    *out = nullptr;
    CBasicPropertyPage* p = nullptr;
    try {
        // Page 0 is the video page; every other number gives the audio page.
        if (page == 0)
            p = new CVideoPropertyPage();
        else
            p = new CAudioPropertyPage();
    } catch (...) {
        return SF_E_OUTOFMEMORY;
    }
    // Holds the page during the query. On success the caller's reference remains after the
    // Release; on failure the Release deletes the page.
    p->AddRef();
    SfResult r = p->QueryInterface(IID_SfPropertyPage, reinterpret_cast<void**>(out));
    p->Release();
    return r;
}

} // namespace vegas
