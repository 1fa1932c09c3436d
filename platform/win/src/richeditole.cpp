// The rich edit control's OLE side: the object EM_GETOLEINTERFACE hands out (IRichEditOle, and the
// text document with its selection), the OLE callback's say over pasted and dropped data, and the
// control's own drop target.
#include "richeditmodel.h"

#include <richole.h>
#include <tom.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace gx::win::richedit {

namespace {

// The text of a BSTR in the ANSI code page.
std::string Narrow(BSTR text) {
    if (!text) return {};
    const int units = static_cast<int>(reinterpret_cast<const uint32_t*>(text)[-1] / sizeof(OLECHAR));
    if (units <= 0) return {};
    std::string out(static_cast<size_t>(units) * 2, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text), units, out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

#define GX_NOTIMPL(name, ...)                                                                                      \
    STDMETHODIMP name(__VA_ARGS__) override { return E_NOTIMPL; }

// One per control: IRichEditOle, ITextDocument and the document's ITextSelection. The control holds
// one reference; once its window is gone every member fails.
class TextObject final : public IRichEditOle, public ITextDocument, public ITextSelection {
public:
    explicit TextObject(HWND window) : window_(window) {}
    void Detach() { window_ = nullptr; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IRichEditOle))
            *object = static_cast<IRichEditOle*>(this);
        else if (IsEqualIID(riid, IID_ITextDocument) || IsEqualIID(riid, IID_IDispatch))
            *object = static_cast<ITextDocument*>(this);
        else if (IsEqualIID(riid, IID_ITextSelection) || IsEqualIID(riid, IID_ITextRange))
            *object = static_cast<ITextSelection*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: no type information (the members are called through their slots).
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    GX_NOTIMPL(GetTypeInfo, UINT, LCID, ITypeInfo**)
    GX_NOTIMPL(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
    GX_NOTIMPL(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)

    // IRichEditOle: no embedded objects.
    GX_NOTIMPL(GetClientSite, IOleClientSite**)
    STDMETHODIMP_(LONG) GetObjectCount() override { return 0; }
    STDMETHODIMP_(LONG) GetLinkCount() override { return 0; }
    GX_NOTIMPL(GetObject, LONG, _reobject*, DWORD)
    GX_NOTIMPL(InsertObject, _reobject*)
    GX_NOTIMPL(ConvertObject, LONG, REFCLSID, LPCSTR)
    GX_NOTIMPL(ActivateAs, REFCLSID, REFCLSID)
    GX_NOTIMPL(SetHostNames, LPCSTR, LPCSTR)
    GX_NOTIMPL(SetLinkAvailable, LONG, BOOL)
    GX_NOTIMPL(SetDvaspect, LONG, DWORD)
    GX_NOTIMPL(HandsOffStorage, LONG)
    GX_NOTIMPL(SaveCompleted, LONG, IStorage*)
    GX_NOTIMPL(InPlaceDeactivate)
    GX_NOTIMPL(ContextSensitiveHelp, BOOL)
    GX_NOTIMPL(GetClipboardData, CHARRANGE*, DWORD, IDataObject**)
    GX_NOTIMPL(ImportDataObject, IDataObject*, CLIPFORMAT, HGLOBAL)

    // ITextDocument
    GX_NOTIMPL(GetName, BSTR*)
    STDMETHODIMP GetSelection(ITextSelection** selection) override {
        if (!selection) return E_INVALIDARG;
        *selection = nullptr;
        if (!Live()) return E_FAIL;
        *selection = static_cast<ITextSelection*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP GetStoryCount(LONG* count) override {
        if (count) *count = 1;
        return S_OK;
    }
    GX_NOTIMPL(GetStoryRanges, ITextStoryRanges**)
    STDMETHODIMP GetSaved(LONG* value) override {
        Model* m = Live();
        if (!m || !value) return E_FAIL;
        *value = m->modified ? 0 : -1;
        return S_OK;
    }
    STDMETHODIMP SetSaved(LONG value) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        m->modified = value == 0;
        return S_OK;
    }
    GX_NOTIMPL(GetDefaultTabStop, float*)
    GX_NOTIMPL(SetDefaultTabStop, float)
    GX_NOTIMPL(New)
    GX_NOTIMPL(Open, VARIANT*, LONG, LONG)
    GX_NOTIMPL(Save, VARIANT*, LONG, LONG)
    STDMETHODIMP Freeze(LONG* count) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        ++m->frozen;
        if (count) *count = m->frozen;
        return S_OK;
    }
    STDMETHODIMP Unfreeze(LONG* count) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        if (m->frozen > 0 && --m->frozen == 0) {
            if (m->scrollPending) ScrollToCaret(window_, *m);
            RepaintControl(window_);
        }
        if (count) *count = m->frozen;
        return S_OK;
    }
    GX_NOTIMPL(BeginEditCollection)
    GX_NOTIMPL(EndEditCollection)
    STDMETHODIMP Undo(LONG count, LONG* done) override { return Repeat(EM_UNDO, count, done); }
    STDMETHODIMP Redo(LONG count, LONG* done) override { return Repeat(EM_REDO, count, done); }
    GX_NOTIMPL(Range, LONG, LONG, ITextRange**)
    GX_NOTIMPL(RangeFromPoint, LONG, LONG, ITextRange**)

    // ITextRange, as the selection.
    GX_NOTIMPL(GetText, BSTR*)
    STDMETHODIMP SetText(BSTR text) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        const std::string narrow = Narrow(text);
        const int from = std::min(m->anchor, m->caret);
        ReplaceSelection(window_, *m, Normalized(narrow.data(), narrow.size()), UID_UNKNOWN);
        // The range keeps the new text selected.
        richedit::Select(window_, *m, from, m->caret);
        return S_OK;
    }
    GX_NOTIMPL(GetChar, LONG*)
    GX_NOTIMPL(SetChar, LONG)
    GX_NOTIMPL(GetDuplicate, ITextRange**)
    GX_NOTIMPL(GetFormattedText, ITextRange**)
    GX_NOTIMPL(SetFormattedText, ITextRange*)
    STDMETHODIMP GetStart(LONG* start) override {
        Model* m = Live();
        if (!m || !start) return E_FAIL;
        *start = std::min(m->anchor, m->caret);
        return S_OK;
    }
    STDMETHODIMP SetStart(LONG start) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        richedit::Select(window_, *m, start, std::max<int>(start, std::max(m->anchor, m->caret)));
        return S_OK;
    }
    STDMETHODIMP GetEnd(LONG* end) override {
        Model* m = Live();
        if (!m || !end) return E_FAIL;
        *end = std::max(m->anchor, m->caret);
        return S_OK;
    }
    STDMETHODIMP SetEnd(LONG end) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        richedit::Select(window_, *m, std::min<int>(end, std::min(m->anchor, m->caret)), end);
        return S_OK;
    }
    GX_NOTIMPL(GetFont, ITextFont**)
    GX_NOTIMPL(SetFont, ITextFont*)
    GX_NOTIMPL(GetPara, ITextPara**)
    GX_NOTIMPL(SetPara, ITextPara*)
    STDMETHODIMP GetStoryLength(LONG* length) override {
        Model* m = Live();
        if (!m || !length) return E_FAIL;
        *length = static_cast<LONG>(m->text.size());
        return S_OK;
    }
    GX_NOTIMPL(GetStoryType, LONG*)
    STDMETHODIMP Collapse(LONG start) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        const int at = start ? std::min(m->anchor, m->caret) : std::max(m->anchor, m->caret);
        richedit::Select(window_, *m, at, at);
        return S_OK;
    }
    GX_NOTIMPL(Expand, LONG, LONG*)
    GX_NOTIMPL(GetIndex, LONG, LONG*)
    GX_NOTIMPL(SetIndex, LONG, LONG, LONG)
    STDMETHODIMP SetRange(LONG active, LONG other) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        richedit::Select(window_, *m, other, active);
        return S_OK;
    }
    GX_NOTIMPL(InRange, ITextRange*, LONG*)
    GX_NOTIMPL(InStory, ITextRange*, LONG*)
    GX_NOTIMPL(IsEqual, ITextRange*, LONG*)
    STDMETHODIMP Select() override { return Live() ? S_OK : E_FAIL; }
    GX_NOTIMPL(StartOf, LONG, LONG, LONG*)
    GX_NOTIMPL(EndOf, LONG, LONG, LONG*)
    GX_NOTIMPL(Move, LONG, LONG, LONG*)
    GX_NOTIMPL(MoveStart, LONG, LONG, LONG*)
    GX_NOTIMPL(MoveEnd, LONG, LONG, LONG*)
    GX_NOTIMPL(MoveWhile, VARIANT*, LONG, LONG*)
    GX_NOTIMPL(MoveStartWhile, VARIANT*, LONG, LONG*)
    GX_NOTIMPL(MoveEndWhile, VARIANT*, LONG, LONG*)
    GX_NOTIMPL(MoveUntil, VARIANT*, LONG, LONG*)
    GX_NOTIMPL(MoveStartUntil, VARIANT*, LONG, LONG*)
    GX_NOTIMPL(MoveEndUntil, VARIANT*, LONG, LONG*)
    GX_NOTIMPL(FindText, BSTR, LONG, LONG, LONG*)
    GX_NOTIMPL(FindTextStart, BSTR, LONG, LONG, LONG*)
    GX_NOTIMPL(FindTextEnd, BSTR, LONG, LONG, LONG*)
    GX_NOTIMPL(Delete, LONG, LONG, LONG*)
    GX_NOTIMPL(Cut, VARIANT*)
    GX_NOTIMPL(Copy, VARIANT*)
    GX_NOTIMPL(Paste, VARIANT*, LONG)
    GX_NOTIMPL(CanPaste, VARIANT*, LONG, LONG*)
    STDMETHODIMP CanEdit(LONG* answer) override {
        if (!Live() || !answer) return E_FAIL;
        *answer = (GetWindowLongA(window_, GWL_STYLE) & ES_READONLY) ? 0 : -1;
        return S_OK;
    }
    GX_NOTIMPL(ChangeCase, LONG)
    GX_NOTIMPL(GetPoint, LONG, LONG*, LONG*)
    GX_NOTIMPL(SetPoint, LONG, LONG, LONG, LONG)
    STDMETHODIMP ScrollIntoView(LONG) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        ScrollToCaret(window_, *m);
        return S_OK;
    }
    GX_NOTIMPL(GetEmbeddedObject, IUnknown**)

    // ITextSelection
    GX_NOTIMPL(GetFlags, LONG*)
    GX_NOTIMPL(SetFlags, LONG)
    GX_NOTIMPL(GetType, LONG*)
    GX_NOTIMPL(MoveLeft, LONG, LONG, LONG, LONG*)
    GX_NOTIMPL(MoveRight, LONG, LONG, LONG, LONG*)
    GX_NOTIMPL(MoveUp, LONG, LONG, LONG, LONG*)
    GX_NOTIMPL(MoveDown, LONG, LONG, LONG, LONG*)
    GX_NOTIMPL(HomeKey, LONG, LONG, LONG*)
    GX_NOTIMPL(EndKey, LONG, LONG, LONG*)
    STDMETHODIMP TypeText(BSTR text) override {
        Model* m = Live();
        if (!m) return E_FAIL;
        const std::string narrow = Narrow(text);
        ReplaceSelection(window_, *m, Normalized(narrow.data(), narrow.size()), UID_TYPING);
        return S_OK;
    }

private:
    Model* Live() const { return window_ ? ModelFor(window_) : nullptr; }
    HRESULT Repeat(UINT message, LONG count, LONG* done) {
        if (!Live()) return E_FAIL;
        LONG n = 0;
        while (n < count && SendMessageA(window_, message, 0, 0))
            ++n;
        if (done) *done = n;
        return S_OK;
    }

    HWND window_;
    std::atomic<ULONG> refs_{1};
};

#undef GX_NOTIMPL

// The effect of a drop with `keys` held: copy with Ctrl, else move, within what is allowed.
DWORD DefaultEffect(DWORD keys, DWORD allowed) {
    const DWORD wanted = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    if (allowed & wanted) return wanted;
    return allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE);
}

// Whether a paste or drop of the data is taken as text: the callback's answer when there is one
// (S_OK only), else whether the data holds CF_TEXT.
bool Accepts(Model& m, IDataObject* data, DWORD reco, bool really) {
    if (m.callback) {
        CLIPFORMAT format = 0;
        return m.callback->QueryAcceptData(data, &format, reco, really ? TRUE : FALSE, nullptr) == S_OK;
    }
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data && data->QueryGetData(&text) == S_OK;
}

// The CF_TEXT of a data object, up to its NUL.
std::string TextIn(IDataObject* data) {
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&text, &medium))) return {};
    std::string out;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal))) {
            out = Normalized(bytes, GlobalSize(medium.hGlobal));
            GlobalUnlock(medium.hGlobal);
        }
    }
    GxReleaseMedium(&medium);
    return out;
}

// The control's own drop target: text goes in at the drop point as one drag-and-drop step.
class DropTarget final : public IDropTarget {
public:
    explicit DropTarget(HWND window) : window_(window) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL, DWORD* effect) override {
        Model* m = ModelFor(window_);
        accepted_ = m && !(GetWindowLongA(window_, GWL_STYLE) & ES_READONLY) && Accepts(*m, data, RECO_DROP, false);
        Answer(m, keys, effect);
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL, DWORD* effect) override {
        Answer(ModelFor(window_), keys, effect);
        return S_OK;
    }
    STDMETHODIMP DragLeave() override {
        accepted_ = false;
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override {
        Model* m = ModelFor(window_);
        if (!m || !accepted_ || !Accepts(*m, data, RECO_DROP, true)) {
            accepted_ = false;
            if (effect) *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        Answer(m, keys, effect);
        const std::string text = TextIn(data);
        POINT client{point.x, point.y};
        ScreenToClient(window_, &client);
        const int at = CharAt(window_, *m, client);
        richedit::Select(window_, *m, at, at);
        ReplaceSelection(window_, *m, text, UID_DRAGDROP);
        richedit::Select(window_, *m, at, at + static_cast<int>(text.size()));
        accepted_ = false;
        return S_OK;
    }

private:
    void Answer(Model* m, DWORD keys, DWORD* effect) {
        if (!effect) return;
        if (!m || !accepted_) {
            *effect = DROPEFFECT_NONE;
            return;
        }
        DWORD answer = DefaultEffect(keys, *effect);
        if (m->callback) {
            DWORD asked = answer;
            if (SUCCEEDED(m->callback->GetDragDropEffect(FALSE, keys, &asked))) answer = asked;
        }
        *effect = answer;
    }
    HWND window_;
    bool accepted_ = false;
    std::atomic<ULONG> refs_{1};
};

} // namespace

void* OleInterface(HWND window, Model& m) {
    if (!m.document) m.document = new TextObject(window);
    m.document->AddRef();
    return m.document;
}

bool AcceptClipboard(HWND, Model& m) {
    if (!m.callback) return true;
    IDataObject* data = nullptr;
    if (FAILED(OleGetClipboard(&data)) || !data) return false;
    const bool taken = Accepts(m, data, RECO_PASTE, true);
    data->Release();
    return taken;
}

void RegisterOwnDropTarget(HWND window) {
    auto* target = new DropTarget(window);
    RegisterDragDrop(window, target);
    target->Release();
}

void ReleaseOle(HWND window, Model& m) {
    m.callback = nullptr;
    if (m.document) {
        static_cast<TextObject*>(m.document)->Detach();
        m.document->Release();
        m.document = nullptr;
    }
    // The drop target registered for the control goes with it.
    RevokeDragDrop(window);
}

} // namespace gx::win::richedit
