// COleDataObject and COleDropTarget: the drop target's IDropTarget turns the drag's calls into its
// virtuals with the data wrapped and the point in the window's client coordinates.
#include "afxole.h"

#include <cstring>

// Lets a window receive OLE drops and wraps the data object that comes with a drag or from the
// clipboard. Register hands OLE the nested XDropTarget, which turns each drag call into the
// owner's On... virtuals and reduces drag answers to the effects the source allows. The data
// object from DragEnter is held in the owner's m_lpDataObject, because DragOver receives none, and
// is let go on leave, on drop or in the destructor. A derived class takes part by overriding the
// virtuals, whose defaults refuse everything.
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

// ---- COleDataObject -----------------------------------------------------------------------------

COleDataObject::COleDataObject() = default;

COleDataObject::~COleDataObject() {
    Release();
}

// Adds no reference. With bAutoRelease TRUE the caller's reference passes to this object; with
// FALSE the pointer is only borrowed and must stay alive while attached.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

// Hands back the pointer without releasing it, so a reference this object was to release becomes
// the caller's duty.
LPDATAOBJECT COleDataObject::Detach() {
    LPDATAOBJECT data = m_lpDataObject;
    m_lpDataObject = nullptr;
    return data;
}

void COleDataObject::Release() {
    if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
    m_lpDataObject = nullptr;
}

BOOL COleDataObject::AttachClipboard() {
    LPDATAOBJECT data = nullptr;
    if (FAILED(OleGetClipboard(&data)) || !data) return FALSE;
    // OleGetClipboard has already added a reference for the caller, hence TRUE. When it fails,
    // whatever was attached before stays attached.
    Attach(data, TRUE);
    return TRUE;
}

// Without bAddRef the pointer is borrowed and may die when this object releases or replaces its
// data.
LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef) {
    if (m_lpDataObject && bAddRef) m_lpDataObject->AddRef();
    return m_lpDataObject;
}

namespace {
// A given FORMATETC wins outright and cfFormat is then ignored. Otherwise the request is for the
// whole content (index -1) in a global memory block.
FORMATETC FormatOf(CLIPFORMAT cfFormat, LPFORMATETC given) {
    if (given) return *given;
    return FORMATETC{cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}
} // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    if (!m_lpDataObject) return FALSE;
    FORMATETC format = FormatOf(cfFormat, lpFormatEtc);
    return m_lpDataObject->QueryGetData(&format) == S_OK;
}

// On success the caller owns the medium and must free it with ReleaseStgMedium.
BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
    if (!m_lpDataObject || !lpStgMedium) return FALSE;
    FORMATETC format = FormatOf(cfFormat, lpFormatEtc);
    return SUCCEEDED(m_lpDataObject->GetData(&format, lpStgMedium));
}

// The returned block belongs to the caller, whichever path produced it. Null means no data, a
// medium other than global memory, or no memory for the copy.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    STGMEDIUM medium{};
    if (!GetData(cfFormat, &medium, lpFormatEtc)) return nullptr;
    if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) {
        ReleaseStgMedium(&medium);
        return nullptr;
    }
    // Without a release object the block itself is the receiver's to free, so it can be passed on
    // uncopied.
    if (!medium.pUnkForRelease) return medium.hGlobal;
    // The block belongs to its release object: hand out a copy.
    const SIZE_T size = GlobalSize(medium.hGlobal);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy) {
        std::memcpy(GlobalLock(copy), GlobalLock(medium.hGlobal), size);
        GlobalUnlock(copy);
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return copy;
}

// ---- COleDropTarget -----------------------------------------------------------------------------

class COleDropTarget::XDropTarget final : public IDropTarget {
public:
    explicit XDropTarget(COleDropTarget* owner) : m_owner(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives as long as its COleDropTarget.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    // On entry *effect holds the effects the source allows, on return the chosen one. The data
    // must be stored before Over runs, since Over wraps m_lpDataObject. An object still held from
    // an earlier drag is released first.
    STDMETHODIMP DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        CWnd* wnd = Window();
        if (!wnd) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        if (m_owner->m_lpDataObject) m_owner->m_lpDataObject->Release();
        m_owner->m_lpDataObject = data;
        if (data) data->AddRef();
        *effect = Filter(Over(wnd, keys, pt, true), *effect);
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        CWnd* wnd = Window();
        *effect = wnd && m_owner->m_lpDataObject ? Filter(Over(wnd, keys, pt, false), *effect) : DROPEFFECT_NONE;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override {
        // The virtual is skipped when the window is gone, but the data object is released either
        // way.
        if (CWnd* wnd = Window()) m_owner->OnDragLeave(wnd);
        Forget();
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        if (!effect) return E_INVALIDARG;
        CWnd* wnd = Window();
        // The allowed effects must be read before *effect is overwritten with the refusal that the
        // early return relies on.
        const DWORD allowed = *effect;
        *effect = DROPEFFECT_NONE;
        if (!wnd) {
            Forget();
            return S_OK;
        }
        COleDataObject dataObject;
        // The source keeps its own reference, so the wrapper only borrows and its destructor
        // releases nothing.
        dataObject.Attach(data, FALSE);
        const CPoint point = ClientPoint(wnd, pt);
        // A drop asks in three steps: OnDragOver gives the default effect, OnDropEx may handle the
        // drop itself, and its answer -1 means it did not, which leads on to OnDrop. A FALSE from
        // OnDrop is reported as no effect.
        const DROPEFFECT dropDefault = Filter(m_owner->OnDragOver(wnd, &dataObject, keys, point), allowed);
        DROPEFFECT answer = m_owner->OnDropEx(wnd, &dataObject, dropDefault, allowed, point);
        if (answer == static_cast<DROPEFFECT>(-1)) {
            answer = dropDefault;
            if (answer == DROPEFFECT_NONE) m_owner->OnDragLeave(wnd); // refused: the target cleans up
            else if (!m_owner->OnDrop(wnd, &dataObject, answer, point)) answer = DROPEFFECT_NONE;
        }
        *effect = answer;
        Forget();
        return S_OK;
    }

private:
    // IsWindow covers a window destroyed while its handle is still stored here.
    CWnd* Window() const { return m_owner->m_hWnd && IsWindow(m_owner->m_hWnd) ? CWnd::FromHandle(m_owner->m_hWnd) : nullptr; }
    static CPoint ClientPoint(CWnd* wnd, POINTL pt) {
        CPoint point(static_cast<int>(pt.x), static_cast<int>(pt.y));
        wnd->ScreenToClient(&point);
        return point;
    }
    // What a drag over the window answers: the scroll answer when it scrolls, else enter or over.
    DROPEFFECT Over(CWnd* wnd, DWORD keys, POINTL pt, bool enter) {
        COleDataObject dataObject;
        dataObject.Attach(m_owner->m_lpDataObject, FALSE);
        const CPoint point = ClientPoint(wnd, pt);
        const DROPEFFECT scroll = m_owner->OnDragScroll(wnd, keys, point);
        if (scroll & DROPEFFECT_SCROLL) return scroll;
        return enter ? m_owner->OnDragEnter(wnd, &dataObject, keys, point)
                     : m_owner->OnDragOver(wnd, &dataObject, keys, point);
    }
    // An effect the source allows (the scroll bit kept).
    static DWORD Filter(DROPEFFECT effect, DWORD allowed) {
        // -1 has every bit set and would pass as all allowed effects plus scrolling, so it is
        // turned into a refusal first.
        if (effect == static_cast<DROPEFFECT>(-1)) return DROPEFFECT_NONE;
        // With copy 1, move 2 and the scroll bit 0x80000000, an answer of 0x80000001 against
        // allowed 3 stays as it is; against allowed 2 just 0x80000000 is left.
        return (effect & DROPEFFECT_SCROLL) | (effect & allowed & ~static_cast<DWORD>(DROPEFFECT_SCROLL));
    }
    void Forget() {
        if (m_owner->m_lpDataObject) m_owner->m_lpDataObject->Release();
        m_owner->m_lpDataObject = nullptr;
    }
    COleDropTarget* m_owner;
};

COleDropTarget::COleDropTarget() : m_xDropTarget(new XDropTarget(this)) {}

// Revoking comes first: OLE must have dropped its pointer before XDropTarget is deleted, because
// references do not keep it alive.
COleDropTarget::~COleDropTarget() {
    if (m_hWnd) RevokeDragDrop(m_hWnd);
    if (m_lpDataObject) m_lpDataObject->Release();
    delete m_xDropTarget;
}

// One target serves one window at a time, and the thread must have called OleInitialize. m_hWnd is
// set only after success, so Revoke and the destructor undo real registrations only.
BOOL COleDropTarget::Register(CWnd* pWnd) {
    if (!pWnd || !pWnd->m_hWnd || m_hWnd) return FALSE;
    if (FAILED(RegisterDragDrop(pWnd->m_hWnd, m_xDropTarget))) return FALSE;
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke() {
    if (!m_hWnd) return;
    RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
}

IDropTarget* COleDropTarget::GetDropTarget() {
    return m_xDropTarget;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) {
    return DROPEFFECT_NONE;
}
// Drop takes its default effect from here, so a class that overrides OnDrop must override this
// too; with DROPEFFECT_NONE, OnDrop is never reached.
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) {
    return DROPEFFECT_NONE;
}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) {
    return FALSE;
}
// -1 tells Drop to go on with OnDrop or OnDragLeave.
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
    return static_cast<DROPEFFECT>(-1);
}
void COleDropTarget::OnDragLeave(CWnd*) {}
DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) {
    return DROPEFFECT_NONE;
}
