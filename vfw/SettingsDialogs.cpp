// The settings dialogs as Win32 dialogs: thin shells that copy the models'
// control states into the windows and back.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "ConfigureDialog.h"
#include "RegistrySettings.h"

namespace vfw {

namespace {

// Finds the module from the address of this very function, so dialog templates and windows come
// from the library holding this code and not from the host program's executable. The reference
// count is left unchanged, so callers have nothing to release. If the lookup fails, the handle
// stays null.
HMODULE OwnModule() {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModule), &m);
    return m;
}

// Declared ahead because Run hands it to Windows, while its body needs the complete DialogBase.
INT_PTR CALLBACK StaticDlgProc(HWND dialog, UINT message, WPARAM w, LPARAM l);

// Ids of the thread count edit and the "Auto-detect" box in dialogs 104 and 103. Ids are unique
// only within one dialog: dialog 100 uses 40000 for a checkbox.
constexpr int kEditThreads = 40000, kAutoThreads = 40001;

// Base of the four dialogs: the dialog window, its tooltip window, the set-up
// they share and the one dialog procedure over them.
class DialogBase {
public:
    // The tooltip window is created without an owner, so it does not go away with the dialog and
    // has to be destroyed here. This runs after Run has returned, when the dialog object leaves
    // its scope.
    virtual ~DialogBase() {
        if (tooltip_)
            DestroyWindow(tooltip_);
    }

    // Modal: returns only after EndDialog, so the object can live on the caller's stack. The this
    // pointer travels as the creation parameter and arrives in StaticDlgProc with WM_INITDIALOG.
    // If the dialog cannot be created the result is 0 or -1, which callers comparing with IDOK
    // treat like Cancel.
    INT_PTR Run(int id, HWND owner) {
        return DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(id), owner, StaticDlgProc,
                               reinterpret_cast<LPARAM>(this));
    }

    // set-up, help, OK and Cancel here; every other command to the dialog
    INT_PTR DialogProc(HWND dialog, UINT message, WPARAM w) {
        switch (message) {
        case WM_INITDIALOG:
            // Must come before Init, because the helpers Init calls need dialog_ and tooltip_.
            CommonInit(dialog);
            Init();
            return TRUE;
        case WM_HELP:
            PopTip();
            return 0;
        case WM_COMMAND:
            switch (LOWORD(w)) {
            case IDOK:
                // Accept reads the live controls, so it has to run before EndDialog.
                Accept();
                EndDialog(dialog_, IDOK);
                return TRUE;
            // Esc and the close box send this too. Nothing is read back from the controls, so
            // edits not yet handed to a model are dropped.
            case IDCANCEL:
                EndDialog(dialog_, IDCANCEL);
                return TRUE;
            default:
                // The low word is the control's id and the high word its notification code. A
                // false result becomes 0, which leaves the message to the default dialog
                // processing.
                return Command(LOWORD(w), HIWORD(w)) ? TRUE : 0;
            }
        default:
            return 0;
        }
    }

protected:
    // WM_INITDIALOG, after the common set-up
    virtual void Init() = 0;
    // OK: the controls' values taken, before the dialog ends
    virtual void Accept() = 0;
    // false: not handled
    virtual bool Command(int id, int code) = 0;

    // Runs once per dialog, at WM_INITDIALOG. The common control classes must be registered before
    // the tooltip and up-down windows can be created.
    void CommonInit(HWND dialog) {
        dialog_ = dialog;
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&icc);
        tooltip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_BALLOON | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   OwnModule(), nullptr);
        // Without a tooltip window the dialog still works: AddTip, AddRectTip and PopTip test for
        // null and do nothing.
        if (tooltip_) {
            // Keeps a tip up for 32 seconds, since the texts are long. The time is passed in a
            // signed 16-bit value, so 32767 ms is the ceiling.
            SendMessageA(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(32000, 0));
            // A maximum width also switches the tooltip to multi-line mode. Without it the line
            // breaks in the tip texts would not be honoured.
            SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
        }
    }
    // Ties a tip to the control's own window. A control missing from the template is skipped, so a
    // caller need not check for it.
    void AddTip(int id, const char* text) {
        HWND control = GetDlgItem(dialog_, id);
        if (!tooltip_ || !control)
            return;
        TOOLINFOA ti{};
        // The structure's size without its last reserved member. Version 5 of the common controls
        // refuses the full size, while version 6 accepts both.
        ti.cbSize = TTTOOLINFOA_V2_SIZE;
        // uId holds a window handle here, not a number, and the tooltip subclasses that window to
        // see its mouse messages itself, so the dialog procedure relays nothing.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = dialog_;
        ti.uId = reinterpret_cast<UINT_PTR>(control);
        ti.lpszText = const_cast<char*>(text);
        SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // a second tool over the control's rectangle, shown while it is disabled
    void AddRectTip(int id, const char* text) {
        // A disabled window gets no mouse messages; they go to the dialog beneath it. The tool is
        // therefore an area of the dialog, identified by the control's id, which keeps it apart
        // from the handle-based tool AddTip makes for the same control.
        HWND control = GetDlgItem(dialog_, id);
        if (!tooltip_ || !control)
            return;
        TOOLINFOA ti{};
        ti.cbSize = TTTOOLINFOA_V2_SIZE;
        ti.uFlags = TTF_SUBCLASS;
        ti.hwnd = dialog_;
        ti.uId = UINT_PTR(id);
        // The tool's rectangle must be in the dialog's client coordinates, but GetWindowRect gives
        // screen coordinates. MapWindowPoints converts the RECT as two points. The result is a
        // snapshot: a control moved later would leave its area behind.
        GetWindowRect(control, &ti.rect);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&ti.rect), 2);
        ti.lpszText = const_cast<char*>(text);
        SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    void ShowVersion() { SetDlgItemTextA(dialog_, 40005, (std::string("Version: ") + kVersionNumber).c_str()); }
    // Adds arrows to a number edit. The window is created with no size because attaching it to its
    // buddy places it at the edit's right edge, and UDS_SETBUDDYINT makes it write the number into
    // the edit.
    void SetupUpDown(int editId) {
        HWND ud = CreateWindowExA(0, UPDOWN_CLASSA, nullptr,
                                  WS_CHILD | WS_VISIBLE | UDS_HOTTRACK | UDS_ARROWKEYS | UDS_ALIGNRIGHT |
                                      UDS_SETBUDDYINT,
                                  0, 0, 0, 0, dialog_, nullptr, OwnModule(), nullptr);
        if (!ud)
            return;
        SendMessageA(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog_, editId)), 0);
        // The range 1 to 64 limits the arrows only. A number typed into the edit is not changed
        // here and reaches the model through GetThreads as typed.
        SendMessageA(ud, UDM_SETRANGE32, 1, 64);
    }
    // WM_HELP: the tip at once
    void PopTip() {
        if (tooltip_)
            SendMessageA(tooltip_, TTM_POPUP, 0, 0);
    }

    // CheckDlgButton sends no click notification, so filling the controls from inside Command does
    // not call Command again for the box.
    void PutCheck(int id, const CheckState& c) {
        CheckDlgButton(dialog_, id, c.checked ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog_, id), c.enabled);
    }
    // The enabled flag is read along with the mark, so a model gets the complete state, can rework
    // it, and the result can be put back whole.
    CheckState GetCheck(int id) const {
        return {IsDlgButtonChecked(dialog_, id) == BST_CHECKED, IsWindowEnabled(GetDlgItem(dialog_, id)) != 0};
    }
    // Rebuilds the list from scratch. The reset comes first because the method runs again on a
    // variant change and would otherwise append a second set of items.
    void PutCombo(int id, const ComboState& c, int droppedWidth) {
        HWND combo = GetDlgItem(dialog_, id);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        // The list may be wider than the closed combo box, so that long item texts are readable.
        SendMessageA(combo, CB_SETDROPPEDWIDTH, WPARAM(droppedWidth), 0);
        for (const ComboItem& item : c.items) {
            const LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
            // The data is attached at the index the combo box returned, which stays right even if
            // the box places the item elsewhere. Negative results are errors, and such an item
            // gets no data.
            if (i >= 0)
                SendMessageA(combo, CB_SETITEMDATA, WPARAM(i), LPARAM(item.data));
        }
        // An index of -1 clears the selection. Setting it from code sends no CBN_SELCHANGE, so
        // this does not lead back into Command.
        SendMessageA(combo, CB_SETCURSEL, WPARAM(c.selected), 0);
        EnableWindow(combo, c.enabled);
    }
    // Reads back item data, selection and enabled flag, but leaves the item texts empty. Such a
    // state is fit for a model to evaluate; given to PutCombo as it is, it would blank the labels.
    // With nothing selected, selected is -1.
    ComboState GetCombo(int id) const {
        HWND combo = GetDlgItem(dialog_, id);
        ComboState c;
        const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            c.items.push_back({{}, int32_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0))});
        c.selected = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
        c.enabled = IsWindowEnabled(combo) != 0;
        return c;
    }
    // Count, edit state and box are written together, so the edit's availability follows what the
    // model decided about auto-detection.
    void PutThreads(const ThreadControls& t, int editId, int autoId) {
        SetDlgItemInt(dialog_, editId, t.count, FALSE);
        EnableWindow(GetDlgItem(dialog_, editId), t.editEnabled);
        PutCheck(autoId, t.autoDetect);
    }
    // "Auto-detect" clicked: the thread controls as the model sets them
    template <class Controls, class Model> void AutoDetect(Controls c, const Model& model) {
        // The model is const and changes only the local copy c. Only the thread part is written
        // back: combo states in c come from GetCombo and have no texts, so a full Put would empty
        // the lists.
        model.AutoDetectClicked(c);
        PutThreads(c.threads, kEditThreads, kAutoThreads);
    }
    ThreadControls GetThreads(int editId, int autoId) const {
        ThreadControls t;
        // Read as unsigned. An empty edit or a number too large for the type gives 0, and that 0
        // is passed on.
        t.count = GetDlgItemInt(dialog_, editId, nullptr, FALSE);
        t.editEnabled = IsWindowEnabled(GetDlgItem(dialog_, editId)) != 0;
        t.autoDetect = GetCheck(autoId);
        return t;
    }

    // Null until WM_INITDIALOG, so the helpers below the public part may be used only from Init
    // onwards.
    HWND dialog_ = nullptr;
    HWND tooltip_ = nullptr;
};

// The one place where a window is matched to its object. The pointer arrives with WM_INITDIALOG
// and is kept in the dialog's user slot. Messages sent earlier, such as WM_SETFONT, find the slot
// empty and get 0. Run passes a DialogBase pointer, so the cast back is to the same type.
INT_PTR CALLBACK StaticDlgProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG)
        SetWindowLongPtrA(dialog, DWLP_USER, l);
    auto* self = reinterpret_cast<DialogBase*>(GetWindowLongPtrA(dialog, DWLP_USER));
    return self ? self->DialogProc(dialog, message, w) : 0;
}

// "zephlane" (and a sub-folder) under the profile folder, opened in the shell
void OpenLogFolder(const wchar_t* sub) {
    // If the profile folder cannot be found, nothing is opened and no message appears.
    wchar_t profile[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile)) || !profile[0])
        return;
    std::wstring path = profile;
    path += L"\\zephlane";
    // CreateDirectoryW makes one level only, so the outer folder comes before the sub-folder. Its
    // result is ignored because it also fails when the folder already exists. With sub "adobe" the
    // path ends in \zephlane\adobe.
    CreateDirectoryW(path.c_str(), nullptr);
    if (sub) {
        path += L"\\";
        path += sub;
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Path of the running program, not of this library, because the module handle is null. Returns an
// empty string when the path is unavailable or does not fit.
std::string ProgramPathText() {
    char path[MAX_PATH] = {}, longPath[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result equal to the buffer size means the path was cut off, so it is rejected and not used
    // in part.
    if (n == 0 || n >= MAX_PATH)
        return {};
    const DWORD m = GetLongPathNameA(path, longPath, MAX_PATH);
    // Expands short names: C:\PROGRA~1\a.exe can become C:\Program Files\a.exe. GetLongPathNameA
    // returns 0 on failure and the needed size when the buffer is too small; in both cases the
    // path is used unexpanded.
    return m > 0 && m < MAX_PATH ? std::string(longPath) : std::string(path);
}

// ---- dialog 104 ----

const char* const kTipVariant =
    "Global defaults for this variant of the codec.\n\nThese settings normally can be overridden in the "
    "application using the codec on each run (app-specific settings).\n";
const char* const kTipThreads =
    "Number of threads to use for encoding.\n\nThis setting does not affect the structure of the encoded "
    "video.\nFor example: a video encoded by 1 thread can still be efficiently decoded by multiple threads.";
const char* const kTipMethod =
    "Gradient:\nEncode speed: same as Median.\nDecode speed: 5-10% faster than Median.\nCompression ratio: "
    "5-10% worse than Median.\nSelect this for max. decoding speed.\n\nMedian:\nGood compression, fast to "
    "encode/decode.\nRecommended for recording and capture.\n\nDynamic:\nEncode speed: 5-10% slower than "
    "Median.\nDecode speed: 1-4% faster than Median.\nCompression ratio: 1-2% better than Median.\nSelect this "
    "to get the last ounces of compression ratio.\n";
const char* const kTipFormats =
    "Accept only the formats of the selected category as input when compressing and reject anything "
    "else.\n\nThis is useful if you want to make sure and double-check that you receive the expected "
    "format.\n\nThis is needed as applications sometimes negotiate the wrong formats.";
const char* const kTipInterlaced =
    "Check this if the input is interlaced.\n\nThis improves compression ratio for interlaced sources.\n\nThis "
    "option will be saved in the encoded stream and it is required for correct conversion (upsampling) from "
    "YUV to RGB formats when decompressing.";
const char* const kTipFullRange =
    "This option is relevant ONLY for RGB <-> YUV conversion.\n\nYUV source:\nAssume the input is full range "
    "YUV (0-255) and store this flag in the compressed data.\n\nRGB source -> YUV conversion:\nConvert RGB to "
    "full range YUV (0-255) and store this flag in the compressed data.\n\nThis flag stored in the compressed "
    "data will be used only when decompressing YUV directly as RGB.\n\nNOTE:\nThis setting has no effect when "
    "compressing and decompressing only in YUV color space.\nThe codec always compresses/decompresses YUV data "
    "as-is, without any explicit clipping.\n\nRECOMMENDED:\nIf unsure, leave this UNCHECKED. Most of the time "
    "YUV data is expected to have limited range.";
const char* const kTipInterpolate =
    "Interpolate chroma when downsampling the color (U/V) planes using a 3x3 kernel.\n\nThis avoids color "
    "aliasing artifacts, at the expense of slightly slower (5-10%) compression speed.\n\nNOTE:\nThis setting "
    "only has an effect when conversion with chroma subsampling is involved (ex. RGB -> YUV 4:2:2/4:2:0 "
    "compression)\n";
const char* const kTipColorSpace =
    "Color space for YUV formats. This setting affects YUV <-> RGB conversion.\n\nThis option will be saved in "
    "the encoded stream and will also be used when decompressing from YUV to RGB formats.\n\nNOTE:\nThis option "
    "is not relevant when compressing RGB inputs as-is.";
const char* const kTipSaveDefault =
    "Save current settings to the registry as defaults for the current variant of the codec.\n\nNOTE:\n"
    "Applications normally save the current codec settings while they are running, which override the "
    "defaults!";
const char* const kTipSaveOnOk =
    "MSI Afterburner workaround\n\nMSI Afterburner doesn't store VFW codec settings by itself as it should,\nso "
    "for the changes to take effect the settings must be stored globally in the registry!\n\nNOTE: This affects "
    "all applications using this variant of the codec!";

// Edits the encoder settings of one variant at a time. Fill supplies the first state, Put shows
// it, and Get gathers the controls for the model to take over. The model is only referenced, so it
// must outlive the dialog; the caller reads the results from it after Run.
class CompressionSettingsDialog final : public DialogBase {
public:
    explicit CompressionSettingsDialog(CompressionSettingsModel& m) : model_(m) {}

private:
    void Init() override {
        SetupUpDown(kEditThreads);
        const CompressionControls c = model_.Fill();
        // The variant list is filled here and not in Put, because Put also runs when the user
        // picks a variant, and rebuilding the list then would disturb that choice.
        PutCombo(40007, c.variants, 220);
        if (model_.OneInstance())
            SetWindowTextA(dialog_, model_.Title(BuildBitsText()).c_str());
        ShowVersion();
        AddTip(40007, kTipVariant);
        AddTip(kEditThreads, kTipThreads);
        // The thread edit gets both kinds of tip, since the model can disable it, and a tip tied
        // to the window alone would not show then.
        AddRectTip(kEditThreads, kTipThreads);
        AddTip(40002, kTipMethod);
        AddTip(40006, kTipFormats);
        AddTip(40009, kTipInterlaced);
        AddTip(40010, kTipFullRange);
        AddTip(40019, kTipInterpolate);
        AddTip(40008, kTipColorSpace);
        // The save button exists for a single instance only; otherwise it is hidden and gets no
        // tip.
        if (model_.OneInstance())
            AddTip(40011, kTipSaveDefault);
        else
            ShowWindow(GetDlgItem(dialog_, 40011), SW_HIDE);
        Put(c);
        // In this mode OK also writes the registry, so the separate save button is hidden and OK
        // takes a longer caption.
        if (model_.SaveOnOk()) {
            ShowWindow(GetDlgItem(dialog_, 40011), SW_HIDE);
            HWND ok = GetDlgItem(dialog_, IDOK);
            RECT r;
            GetWindowRect(ok, &r);
            MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
            const int width = r.right - r.left;
            // Doubles the button's width to the left and keeps its right edge. With left 300 and
            // right 375 the width is 75, so the new left is 225 and the new width 150, ending at
            // 375 again. SWP_NOZORDER keeps the tab order.
            SetWindowPos(ok, nullptr, r.left - width, r.top, 2 * width, r.bottom - r.top, SWP_NOZORDER);
            SetWindowTextA(ok, "Save as default and Close");
            AddTip(IDOK, kTipSaveOnOk);
        }
    }

    // Writes everything except the variant list. The combo states passed in must carry their item
    // texts, so they have to come from the model and not from Get.
    void Put(const CompressionControls& c) {
        PutCombo(40006, c.formats, 300);
        PutCombo(40008, c.colorSpace, 200);
        EnableWindow(GetDlgItem(dialog_, 40021), c.colorLabelEnabled);
        PutCheck(40009, c.interlaced);
        PutCheck(40010, c.fullRange);
        PutCheck(40019, c.interpolate);
        PutThreads(c.threads, kEditThreads, kAutoThreads);
        PutCombo(40002, c.method, 220);
    }

    // Counterpart of Put, but it also includes the variant list, which tells the model the current
    // selection.
    CompressionControls Get() const {
        CompressionControls c;
        c.variants = GetCombo(40007);
        c.formats = GetCombo(40006);
        c.colorSpace = GetCombo(40008);
        c.colorLabelEnabled = IsWindowEnabled(GetDlgItem(dialog_, 40021)) != 0;
        c.interlaced = GetCheck(40009);
        c.fullRange = GetCheck(40010);
        c.interpolate = GetCheck(40019);
        c.threads = GetThreads(kEditThreads, kAutoThreads);
        c.method = GetCombo(40002);
        return c;
    }

    // Writes the selected variant alone, from the model's state and not from the controls, so
    // ReadBack has to run first. An empty model has no selected variant to ask for.
    void SaveSelected() {
        if (!model_.Empty()) {
            const DialogVariant& v = model_.SelectedVariant();
            SaveVariantSettings(SettingsRegistry(), v.fourcc, v.state);
        }
    }

    void Accept() override {
        model_.ReadBack(Get());
        if (model_.SaveOnOk())
            SaveSelected();
    }

    bool Command(int id, int code) override {
        switch (id) {
        case kAutoThreads:
            AutoDetect(Get(), model_);
            return true;
        case 40007:
            // The combo box also reports focus changes, opening and closing under this id; only a
            // new selection matters.
            if (code != CBN_SELCHANGE)
                return false;
            // When this arrives, the combo box already reports the new line, while the other
            // controls still show the previous variant's values. Both go to the model, and the
            // controls it returns replace what is shown.
            Put(model_.SelectVariant(Get(), int(SendDlgItemMessageA(dialog_, 40007, CB_GETCURSEL, 0, 0))));
            return true;
        case 40011:
            // Saves while the dialog stays open. A later Cancel does not undo this registry write.
            model_.ReadBack(Get());
            SaveSelected();
            return true;
        default:
            return false;
        }
    }

    CompressionSettingsModel& model_;
};

// ---- dialog 103 ----

const char* const kTipDefaults =
    "Set up conversion settings (the checkboxes above) to be most compatible with Avisynth, avoiding "
    "unnecessary upscaling.\n\nAvisynth doesn't ask the codec for the preferred output format, instead it tries "
    "formats in a hard-coded order and picks the first supported by the decoder.\nThis order is:\nYV24, YV16, "
    "YV12, YV411, YUY2, RGB32, RGB24 and Y8\nThis would result in unnecessary upscaling to YV24 from YV12 and "
    "YUY2 for example.\nTo avoid this from happening, this sets up allowed output conversions accordingly.\n\n"
    "NOTE: Y8 is not easy to set up this way, as Avisynth tries that last, and that would require all "
    "conversions to be disabled for it, and preventing decoding Y8 to RGB would make it impossible to view it "
    "in media players.";
const char* const kTipSuggestRgb =
    "Instead of the native output of the compressed format, always suggest RGB for output first if conversion "
    "is allowed.\n\nThis is not normally needed, only in special cases when you always need RGB output "
    "explicitly.\n\nNOTE:\nThis does not prevent the codec from outputting the native or other convertible "
    "formats if explicitly asked to do so.\nAlso, this setting only applies to formats which have conversion to "
    "RGB enabled.";

// Edits the decoder's threads and the grid of allowed output conversions. The model is only
// referenced and takes over the controls at OK; until then changes live in the windows.
class DecompressionSettingsDialog final : public DialogBase {
public:
    explicit DecompressionSettingsDialog(DecompressionSettingsModel& m) : model_(m) {}

private:
    void Init() override {
        SetupUpDown(kEditThreads);
        AddTip(40110, kTipDefaults);
        AddTip(40111, kTipSuggestRgb);
        Put(model_.Fill());
    }
    void Accept() override { model_.ReadBack(Get()); }
    bool Command(int id, int) override {
        switch (id) {
        case kAutoThreads:
            AutoDetect(Get(), model_);
            return true;
        case 40110: {
            DecompressionControls c = Get();
            // Works on a copy of the controls and shows the result. The model is not touched, so
            // Cancel still discards the defaults. Writing back the full state is fine here, as
            // these controls hold no combo boxes.
            DecompressionSettingsModel::SetDefaults(c);
            Put(c);
            return true;
        }
        default:
            return false;
        }
    }

    void Put(const DecompressionControls& c) {
        PutThreads(c.threads, kEditThreads, kAutoThreads);
        const auto& cells = DecodeGridCells();
        // Entry i of the grid belongs to entry i of DecodeGridCells. The double bound keeps a
        // shorter grid from being overrun; boxes without an entry stay as they are.
        for (size_t i = 0; i < cells.size() && i < c.grid.size(); ++i)
            CheckDlgButton(dialog_, cells[i].id, c.grid[i] ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog_, 40111, c.suggestRgb ? BST_CHECKED : BST_UNCHECKED);
    }
    DecompressionControls Get() const {
        DecompressionControls c;
        c.threads = GetThreads(kEditThreads, kAutoThreads);
        // Appends one flag per cell in table order, the same order Put relies on, so a grid read
        // here always has the table's length.
        for (const DecodeGridCell& cell : DecodeGridCells())
            c.grid.push_back(IsDlgButtonChecked(dialog_, cell.id) == BST_CHECKED);
        c.suggestRgb = IsDlgButtonChecked(dialog_, 40111) == BST_CHECKED;
        return c;
    }

    DecompressionSettingsModel& model_;
};

// ---- dialog 100 ----

const char* const kTipLog =
    "Create logfiles for every compression/decompression session.\n\nThe logs contain detailed information "
    "about codec communication with the application using it.\nThis can be very useful to troubleshoot format "
    "conversion issues, among others.\n\nThe logs also contain timing information, measuring the time the codec "
    "spends processing frames.\nThis is raw codec-only processing time, excluding disk I/O etc., and can be very "
    "useful to measure codec performance while in use and to see whether the codec is the bottleneck if there "
    "is a performance problem.";
const char* const kTipIgnore =
    "Ignore codec configuration set from inside applications and use only global codec settings instead.";

// The main configuration dialog. It opens the two dialogs above as modal children and collects
// their results in its own model, which is handed back to whoever called RunConfig.
class ConfigDialog final : public DialogBase {
public:
    explicit ConfigDialog(ConfigModel& m) : model_(m) {}

private:
    void Init() override {
        ShowVersion();
        AddTip(40003, kTipLog);
        AddTip(40000, kTipIgnore);
        Put(model_.Fill());
    }
    void Put(const ConfigControls& c) {
        PutCheck(40014, c.compressTray);
        PutCheck(40015, c.compressBalloon);
        PutCheck(40016, c.decompressTray);
        PutCheck(40017, c.decompressBalloon);
        PutCheck(40003, c.enableLog);
        PutCheck(40000, c.ignoreClient);
    }
    ConfigControls Get() const {
        // Filled by position, so the ids must follow the order of the structure's members.
        // Swapping two would still compile, as both are check states.
        return {GetCheck(40014), GetCheck(40015), GetCheck(40016),
                GetCheck(40017), GetCheck(40003), GetCheck(40000)};
    }

    void Accept() override { model_.ReadBack(Get()); }
    bool Command(int id, int) override {
        switch (id) {
        case 40014:
        case 40016: {
            // A click on a tray box can affect other boxes, so the whole state is read, reworked
            // by the model and put back.
            ConfigControls c = Get();
            model_.TrayClicked(c);
            Put(c);
            return true;
        }
        case 40013: {
            // The child dialog works on its own model. Its variants are taken over only on OK, so
            // Cancel leaves this dialog's list alone. Passing dialog_ as owner blocks this window
            // meanwhile.
            CompressionSettingsModel sub(model_.variants, false, ProgramPathText(), int32_t(ProcessorCount()));
            CompressionSettingsDialog d(sub);
            if (d.Run(104, dialog_) == IDOK)
                model_.variants = sub.Variants();
            return true;
        }
        case 40012: {
            DecompressionSettingsModel sub(model_.settings, int32_t(ProcessorCount()));
            DecompressionSettingsDialog d(sub);
            // Same scheme as for compression: the settings return to this dialog's model only when
            // the child ended with OK.
            if (d.Run(103, dialog_) == IDOK)
                model_.settings = sub.settings;
            return true;
        }
        case 40018:
            OpenLogFolder(nullptr);
            return true;
        default:
            return false;
        }
    }

    ConfigModel& model_;
};

// ---- dialog 200 ----

class AdobeConfigDialog final : public DialogBase {
    // This dialog has no model: the single flag is read from the registry here and written back in
    // Accept, so Cancel writes nothing.
    void Init() override {
        CheckDlgButton(dialog_, 40003, ReadAdobeLogEnabled(SettingsRegistry()) ? BST_CHECKED : BST_UNCHECKED);
        AddTip(40003, "Create logfiles while using the Zephlane for Adobe plugins.\n\nThese logs are huge, "
                      "so only enable them for debugging purposes.");
    }
    void Accept() override {
        WriteAdobeLogEnabled(SettingsRegistry(), IsDlgButtonChecked(dialog_, 40003) == BST_CHECKED);
    }
    bool Command(int id, int) override {
        if (id != 40018)
            return false;
        OpenLogFolder(L"adobe");
        return true;
    }
};

// Gives the rest of the program its dialogs without exposing window types: the owner arrives as an
// integer and is cast back here. The dialog objects live only for the call, and results stay in
// the model passed in. False means Cancel or a dialog that could not be created.
class Win32Host final : public DialogHost {
public:
    bool RunConfig(ConfigModel& model, Lparam owner) override {
        ConfigDialog d(model);
        return d.Run(100, reinterpret_cast<HWND>(owner)) == IDOK;
    }
    bool RunCompression(CompressionSettingsModel& model, Lparam owner) override {
        CompressionSettingsDialog d(model);
        return d.Run(104, reinterpret_cast<HWND>(owner)) == IDOK;
    }
    bool RunAdobe(Lparam owner) override {
        AdobeConfigDialog d;
        return d.Run(200, reinterpret_cast<HWND>(owner)) == IDOK;
    }
    void WarnIgnoredSettings(Lparam owner) override {
        MessageBoxA(reinterpret_cast<HWND>(owner),
                    "Zephlane: In-app settings will be ignored according to global codec configuration!",
                    "Zephlane app settings ignored", MB_OK | MB_ICONWARNING);
    }
    std::string ProgramPath() override { return ProgramPathText(); }
};

} // namespace

DialogHost& Win32DialogHost() {
    // Built on the first call and shared by later ones. It holds no data of its own, so sharing
    // needs no care.
    static Win32Host host;
    return host;
}

} // namespace vfw
