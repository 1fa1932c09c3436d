// OLE data transfer on the headless windows: data objects over global blocks, the clipboard as a
// data object, the drop targets registered for windows, and a user's drag and drop into a window.
// (The declarations are the OLE stand-in's, oleidl.h; they live here because the rich edit control
// registers its own drop target.)
#include "window.h"

#include <oleidl.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gx::win::dragdrop {

namespace {

// Returns a new block that the caller owns. An empty input still gets a one-byte block, so null
// here means only that the allocation failed.
HGLOBAL CopyBlock(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!block) return nullptr;
    if (void* to = GlobalLock(block)) {
        if (size) std::memcpy(to, bytes, size);
        GlobalUnlock(block);
    }
    return block;
}

// A data object holding formats as bytes; each GetData hands out a copy the caller frees.
class MemoryData final : public IDataObject {
public:
    // Filled right after construction, before the object is handed out. A std::string keeps
    // embedded zero bytes, so UTF-16 text survives in it.
    std::vector<std::pair<CLIPFORMAT, std::string>> formats;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) return E_INVALIDARG;
        const std::string* bytes = Find(*format);
        if (!bytes) return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = CopyBlock(bytes->data(), bytes->size());
        // With no release object named, the receiver owns the block and must free it.
        medium->pUnkForRelease = nullptr;
        return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override {
        return format && Find(*format) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    // tymed is a bit mask, so a request for several media passes as long as it includes
    // TYMED_HGLOBAL. The aspect, index and target device are not compared. The result points into
    // formats and holds only while that vector is unchanged.
    const std::string* Find(const FORMATETC& format) const {
        if (!(format.tymed & TYMED_HGLOBAL)) return nullptr;
        for (const auto& [cf, bytes] : formats)
            if (cf == format.cfFormat) return &bytes;
        return nullptr;
    }
    // Starts at one, the creator's reference; MakeDataObject and OleGetClipboard pass that one to
    // their caller without another AddRef.
    std::atomic<ULONG> refs_{1};
};

// Each entry holds one reference to its target. The map is never deleted, so it stays usable while
// other statics are destroyed at exit.
std::map<HWND, IDropTarget*>& Targets() {
    static auto* targets = new std::map<HWND, IDropTarget*>;
    return *targets;
}

} // namespace

} // namespace gx::win::dragdrop

using gx::win::dragdrop::Targets;

extern "C" {

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
    if (!target) return E_INVALIDARG;
    if (!IsWindow(window)) return static_cast<HRESULT>(0x80040102L); // DRAGDROP_E_INVALIDHWND
    auto& targets = Targets();
    if (targets.count(window)) return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    targets[window] = target;
    return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
    auto& targets = Targets();
    const auto it = targets.find(window);
    if (it == targets.end()) return DRAGDROP_E_NOTREGISTERED;
    IDropTarget* target = it->second;
    // The entry goes before the reference does: Release may destroy the target, and code run from
    // there must not find it still registered.
    targets.erase(it);
    target->Release();
    return S_OK;
}

// Takes a snapshot of the clipboard's text formats, so later clipboard changes do not reach the
// object. When the clipboard cannot be opened, the caller still gets S_OK and an object without
// formats.
HRESULT OleGetClipboard(IDataObject** data) {
    if (!data) return E_INVALIDARG;
    auto* object = new gx::win::dragdrop::MemoryData;
    if (OpenClipboard(nullptr)) {
        for (UINT format : {static_cast<UINT>(CF_TEXT), static_cast<UINT>(CF_OEMTEXT), static_cast<UINT>(CF_UNICODETEXT)}) {
            HANDLE block = GetClipboardData(format);
            if (!block) continue;
            const auto* bytes = static_cast<const char*>(GlobalLock(block));
            if (!bytes) continue;
            // Copies the whole block by its size, terminator included. The block stays the
            // clipboard's, so it is unlocked but not freed.
            object->formats.emplace_back(static_cast<CLIPFORMAT>(format), std::string(bytes, GlobalSize(block)));
            GlobalUnlock(block);
        }
        CloseClipboard();
    }
    *data = object;
    return S_OK;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
    GxReleaseMedium(medium);
}

} // extern "C"

IDataObject* gx::MakeDataObject(CLIPFORMAT format, const void* bytes, size_t size) {
    auto* object = new gx::win::dragdrop::MemoryData;
    // Null bytes give an empty format, whatever the size says.
    object->formats.emplace_back(format, std::string(static_cast<const char*>(bytes), bytes ? size : 0));
    return object;
}

// Plays a whole drag in one call and returns the effect the target left from Drop, or
// DROPEFFECT_NONE when it refused or failed at any step.
DWORD gx::DropData(HWND window, IDataObject* data, POINT screen, DWORD keys) {
    if (!data) return DROPEFFECT_NONE;
    // The window's own target, else its nearest ancestor's.
    IDropTarget* target = nullptr;
    for (HWND w = window; w && !target; w = GetParent(w)) {
        const auto it = Targets().find(w);
        if (it != Targets().end()) target = it->second;
    }
    if (!target) return DROPEFFECT_NONE;
    // Keeps the target alive if one of its own handlers revokes the registration during the calls
    // below.
    target->AddRef();
    const POINTL point{screen.x, screen.y};
    gx::win::RememberCursor(screen);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    DWORD answer = DROPEFFECT_NONE;
    // The button counts as held until the drop: with keys of MK_CONTROL (8), DragEnter and
    // DragOver see 9 and Drop sees 8.
    if (SUCCEEDED(target->DragEnter(data, keys | MK_LBUTTON, point, &effect)) && effect != DROPEFFECT_NONE) {
        // The effect goes in as what is allowed and comes out as the target's choice, so it is
        // reset before each call. Otherwise a DragEnter that answered copy (1) would leave
        // DragOver offered 1 instead of 3.
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        if (SUCCEEDED(target->DragOver(keys | MK_LBUTTON, point, &effect)) && effect != DROPEFFECT_NONE) {
            effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            if (SUCCEEDED(target->Drop(data, keys, point, &effect))) answer = effect;
        } else {
            target->DragLeave();
        }
    } else {
        // A target that refuses DragEnter is told of the leave too, so each pass ends in exactly
        // one Drop or DragLeave.
        target->DragLeave();
    }
    target->Release();
    return answer;
}
