// The add-in tool's members: the palette table as commands and a button strip, and the panes docked,
// hidden and shown again at the host's main frame.
#include "palettes.h"

#include "pltapp.h"
#include "resource.h"

#include <coredb.h>
#include <dbnfapi.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostframe.h>
#include <olectl.h>
#include <zemogx.h>

#include <cstring>
#include <string>

using namespace palettebuilder;

namespace {

// The array an argument of GetToolInfo holds, following one by-reference VARIANT: one of the element
// type the slot takes (texts or flags), said so by the VARIANT and by the array itself, of `dims`
// dimensions; null otherwise (the slot is skipped).
VARIANT* ArrayHolder(VARIANT* v, VARTYPE element, UINT dims = 1) {
    // Only one level of reference is followed. A reference to another reference fails the type
    // test on the next line and gives null.
    if (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    if (!v || v->vt != (VT_ARRAY | element) || !v->parray) return nullptr;
    VARTYPE held = VT_EMPTY;
    // The array's own element type decides how SafeArrayPutElement reads the pointer it is given.
    // A VARIANT labelled as texts over an array of flags must therefore be turned away here.
    if (FAILED(SafeArrayGetVartype(v->parray, &held)) || held != element) return nullptr;
    // Passing 0 for `dims` accepts an array of any shape, which suits a caller that replaces the
    // array instead of filling it.
    if (dims && SafeArrayGetDim(v->parray) != dims) return nullptr;
    return v;
}

// Gives a one-dimensional array the indexes 0 to count - 1. A skipped slot counts as success, so a
// null holder doesn't stop the other slots from being filled.
bool Resize(VARIANT* holder, LONG count) {
    if (!holder) return true; // skipped
    SAFEARRAYBOUND bound = {ULONG(count), 0};
    return SUCCEEDED(SafeArrayRedim(holder->parray, &bound));
}

// Text from narrow characters. It ends at the first NUL because it is passed on as a C string.
// SafeArrayPutElement stores its own copy, so the BSTR made here is freed here.
void PutText(VARIANT* holder, LONG i, const std::string& text) {
    if (!holder) return;
    BSTR value = gx::BstrFromAnsi(text.c_str());
    SafeArrayPutElement(holder->parray, &i, value);
    SysFreeString(value);
}

// A null text is stored as an empty string. The array copies a string by its length prefix, so the
// empty string must be a real BSTR, not a literal.
void PutText(VARIANT* holder, LONG* at, BSTR text) {
    if (!holder) return;
    if (text) {
        SafeArrayPutElement(holder->parray, at, text);
        return;
    }
    BSTR empty = SysAllocString(u"");
    SafeArrayPutElement(holder->parray, at, empty);
    SysFreeString(empty);
}

void PutText(VARIANT* holder, LONG i, BSTR text) {
    PutText(holder, &i, text);
}

void PutTrue(VARIANT* holder, LONG i) {
    VARIANT_BOOL one = 1; // true is stored as 1
    if (holder) SafeArrayPutElement(holder->parray, &i, &one);
}

} // namespace

// The class factory declared below creates objects through this runtime class, so the class needs
// both macros and a default constructor.
IMPLEMENT_DYNCREATE(CPalettes, CCmdTarget)
// {BF0BBC85-A311-11D3-A82D-00C0DF246524}
IMPLEMENT_OLECREATE(CPalettes, "KvTool.Palettes.1", 0xBF0BBC85, 0xA311, 0x11D3, 0xA8, 0x2D, 0x00, 0xC0, 0xDF, 0x24,
                    0x65, 0x24)

BEGIN_DISPATCH_MAP(CPalettes, CCmdTarget)
    DISP_PROPERTY_EX(CPalettes, "ClassID", &CPalettes::GetClassID, &CPalettes::SetReadOnly, VT_BSTR)
    DISP_PROPERTY_EX(CPalettes, "Description", &CPalettes::GetDescription, &CPalettes::SetReadOnly, VT_BSTR)
    DISP_FUNCTION(CPalettes, "GetToolInfo", &CPalettes::GetToolInfo, VT_I4,
                  VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT)
    DISP_FUNCTION(CPalettes, "CopyBitmap", &CPalettes::CopyBitmap, VT_BOOL, VTS_BOOL VTS_BOOL)
    DISP_FUNCTION(CPalettes, "GetPicture", &CPalettes::GetPicture, VT_DISPATCH, VTS_BOOL VTS_BOOL)
    DISP_FUNCTION(CPalettes, "Run", &CPalettes::Run, VT_BOOL, VTS_DISPATCH)
    DISP_FUNCTION(CPalettes, "UpdateToolStatus", &CPalettes::UpdateToolStatus, VT_BOOL, VTS_DISPATCH VTS_PBOOL VTS_PBOOL)
    DISP_FUNCTION(CPalettes, "Initialize", &CPalettes::Initialize, VT_BOOL, VTS_DISPATCH)
    DISP_FUNCTION(CPalettes, "Terminate", &CPalettes::Terminate, VT_EMPTY, VTS_DISPATCH)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CPalettes, CCmdTarget)
    INTERFACE_PART(CPalettes, IID_IKorvanTool, KorvanTool)
END_INTERFACE_MAP()

CPalettes::CPalettes() {
    // Without this, GetIDispatch has no dispatch interface to give, and the four IDispatch methods
    // of XKorvanTool forward to it.
    EnableAutomation();
    AfxOleLockApp(); // the library stays loaded while an object exists
}

CPalettes::~CPalettes() {
    AfxOleUnlockApp();
}

// Reads the command id and, where `index` is given, the position from the host's tool object.
// False means a null object, one without the Tool interface or a failed read, and callers must
// then not use the values. The reference from QueryInterface is released before returning.
bool CPalettes::ReadTool(IDispatch* thisTool, LONG* id, LONG* index) {
    if (!thisTool) return false;
    Tool* tool = nullptr;
    if (FAILED(thisTool->QueryInterface(IID_Tool, reinterpret_cast<void**>(&tool))) || !tool) return false;
    bool ok = SUCCEEDED(tool->get_ID(id));
    if (ok && index) ok = SUCCEEDED(tool->get_Index(index));
    tool->Release();
    return ok;
}

// StringFromCLSID allocates with the COM task allocator while the caller expects a BSTR, so the
// text is copied and the first buffer freed. A failure gives a null BSTR, not an exception.
BSTR CPalettes::GetClassID() {
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(CPalettes::guid, &text))) return nullptr;
    BSTR answer = SysAllocString(text);
    CoTaskMemFree(text);
    return answer;
}

// The dispatch map names this as the setter of both properties, so a late-bound assignment to
// either ends in this exception.
void CPalettes::SetReadOnly(BSTR) {
    throw new COleDispatchException("Attempted to set a read-only property.", 0, 0);
}

BSTR CPalettes::GetDescription() {
    return gx::BstrFromAnsi(static_cast<LPCSTR>(PaletteBuilderString(IDS_DESCRIPTION, 256)));
}

LONG CPalettes::GetToolInfo(VARIANT* commandNames, VARIANT* menuCaptions, VARIANT* statusPrompts, VARIANT* toolTips,
                            VARIANT* enabled, VARIANT* wantsUpdates) {
    // A table of an earlier call goes first, as at Terminate: it would keep its libraries loaded and
    // the maps pointing into it.
    DropPalettes();
    // The scan makes the table whose order fixes each palette's index. Initialize later walks the
    // same order to find the entry for a tool's index, so rows written here and entries found
    // there must stay in step.
    TableStruct* table = ScanPalettes();
    if (!table) return 0;
    VARIANT* names = ArrayHolder(commandNames, VT_BSTR);
    VARIANT* captions = ArrayHolder(menuCaptions, VT_BSTR);
    // The prompts' array is replaced by one of two columns, whatever its shape.
    VARIANT* prompts = ArrayHolder(statusPrompts, VT_BSTR, 0);
    VARIANT* tips = ArrayHolder(toolTips, VT_BSTR);
    VARIANT* enables = ArrayHolder(enabled, VT_BOOL);
    VARIANT* updates = ArrayHolder(wantsUpdates, VT_BOOL);
    const std::string prefix = static_cast<LPCSTR>(PaletteBuilderString(IDS_MENU_PREFIX, 32));
    const LONG count = TableCount(table);
    // Zero or a negative count goes back unchanged before any array is touched, so the caller's
    // arrays keep their old size and contents.
    if (count <= 0) return count;
    if (!Resize(names, count) || !Resize(captions, count)) return count;
    if (prompts) {
        // Destroying can fail, for example while the array is locked. The holder then still owns
        // its old array, and the filling stops. After success the pointer is cleared at once, so
        // that a failed creation leaves null and not a freed array.
        if (FAILED(SafeArrayDestroy(prompts->parray))) return count;
        prompts->parray = nullptr;
        // One row per palette and two columns, both counted from 0. With 3 palettes the valid
        // indexes run from {0, 0} to {2, 1}.
        SAFEARRAYBOUND bounds[2] = {{ULONG(count), 0}, {2, 0}};
        prompts->parray = SafeArrayCreate(VT_BSTR, 2, bounds);
        prompts->vt = VT_ARRAY | VT_BSTR;
        if (!prompts->parray) return count;
    }
    if (!Resize(tips, count) || !Resize(enables, count) || !Resize(updates, count)) return count;
    HostPosition pos = 0;
    LONG i = 0;
    // The test on `i` keeps writes inside the arrays, which were sized from the count, even if the
    // walk yields more entries than that.
    for (TableEntry entry = TableEntryFirst(table, &pos); entry && i < count; entry = TableEntryNext(table, &pos), ++i) {
        const PaletteRecord* record = RecordOf(entry);
        if (!record) break;
        PutText(names, i, prefix + Ansi(record->name));
        PutText(captions, i, record->description);
        PutText(tips, i, DisplayName(record->name));
        PutTrue(enables, i);
        PutTrue(updates, i);
        if (prompts) {
            // The row stays and the column moves: palette 2 puts its description at {2, 0} and its
            // help text at {2, 1}.
            LONG at[2] = {i, 0};
            PutText(prompts, at, record->description);
            at[1] = 1;
            PutText(prompts, at, record->help);
        }
    }
    return count;
}

BOOL CPalettes::CopyBitmap(BOOL, BOOL) {
    return FALSE;
}

// Draws every palette's picture side by side into one bitmap and returns it as a picture object,
// or null when there are no palettes or the strip can't be finished. Three palettes with large
// buttons give a strip of 72 by 24 pixels, with cells starting at 0, 24 and 48.
IDispatch* CPalettes::GetPicture(BOOL largeButtons, BOOL monochrome) {
    TableStruct* table = PaletteTable();
    const LONG count = table ? TableCount(table) : 0;
    if (count <= 0) return nullptr;
    const int cell = largeButtons ? 24 : 16;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context, not the memory one: a new memory context holds
    // a monochrome bitmap, and a bitmap compatible with it would lose the colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, cell * count, cell);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    bool complete = true;
    int x = 0;
    HostPosition pos = 0;
    // `x` advances in the loop header, so `continue` for a palette without a picture still moves
    // on one cell and later pictures stay at the position of their index.
    for (TableEntry entry = TableEntryFirst(table, &pos); entry; entry = TableEntryNext(table, &pos), x += cell) {
        PaletteRecord* record = RecordOf(entry);
        if (!record) {
            complete = false;
            break;
        }
        IDispatch* picture = nullptr;
        if (FAILED(record->server->GetPicture(VARIANT_BOOL(largeButtons ? VARIANT_TRUE : VARIANT_FALSE),
                                              VARIANT_BOOL(monochrome ? VARIANT_TRUE : VARIANT_FALSE), &picture)) ||
            !picture)
            continue; // its cell stays as it is
        IPicture* ipicture = nullptr;
        if (SUCCEEDED(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&ipicture))) && ipicture) {
            OLE_XSIZE_HIMETRIC w = 0;
            OLE_YSIZE_HIMETRIC h = 0;
            ipicture->get_Width(&w);
            ipicture->get_Height(&h);
            // Picture sizes are in HIMETRIC units with the vertical axis pointing up. Starting at
            // the top, h - 1, with a negative height draws the image upright, scaled to the cell.
            ipicture->Render(dc, x, 0, cell, cell, 0, h - 1, w, -h, nullptr);
            ipicture->Release();
        }
        picture->Release();
    }
    // The strip must be out of the context before it is deleted or handed over, as a bitmap still
    // selected into a context can't be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!complete) {
        DeleteObject(strip);
        return nullptr;
    }
    PICTDESC description{};
    description.cbSizeofstruct = sizeof description;
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = strip;
    IDispatch* answer = nullptr;
    // TRUE passes ownership of the bitmap to the picture object, which deletes it on its last
    // release. Only when the creation fails does the strip still belong to this method.
    if (FAILED(OleCreatePictureIndirect(&description, IID_IDispatch, TRUE, reinterpret_cast<void**>(&answer)))) {
        DeleteObject(strip);
        return nullptr;
    }
    return answer;
}

// Binds a tool's command id to its palette and lets the palette's server initialize. FALSE means
// only that there is no palette table; a tool that can't be read or has no matching entry still
// gets TRUE. UpdateToolStatus calls this too, so it must stay cheap and harmless to repeat.
BOOL CPalettes::Initialize(IDispatch* thisTool) {
    TableStruct* table = PaletteTable();
    if (!table) return FALSE;
    if (!m_hMainFrame) {
        // The thread's main window when it is a frame window; the host's own main window otherwise.
        AFX_MANAGE_STATE(AfxGetAppModuleState());
        // AfxGetMainWnd answers for the current module state, so the application's state is needed
        // to see the host's window and not this library's. The switch ends with the enclosing
        // block.
        CWnd* main = AfxGetMainWnd();
        if (main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            m_hMainFrame = main->GetSafeHwnd();
        else if (AppStruct* app = AppGetCurrentApp(); app && IsWindow(AppGetWindow(app)))
            m_hMainFrame = AppGetWindow(app);
    }
    LONG id = 0, index = 0;
    if (!ReadTool(thisTool, &id, &index)) return TRUE;
    TableEntry known = 0;
    // An id already bound ends here, so a server's Initialize runs once per id until DropPalettes
    // empties the map.
    if (m_entries.Lookup(id, known)) return TRUE;
    HostPosition pos = 0;
    TableEntry entry = TableEntryFirst(table, &pos);
    // Walks to the entry by counting: index 2 takes two steps from the first entry and lands on
    // the third. An index past the end leaves no entry, and nothing is bound.
    for (LONG n = 0; n < index && entry; ++n)
        entry = TableEntryNext(table, &pos);
    if (!entry) return TRUE;
    // The binding is stored before the server is called and doesn't depend on its result, so a
    // server that fails to initialize isn't tried again on the next status update.
    m_entries[id] = entry;
    if (PaletteRecord* record = RecordOf(entry)) {
        Tool* tool = nullptr;
        if (SUCCEEDED(thisTool->QueryInterface(IID_Tool, reinterpret_cast<void**>(&tool))) && tool) {
            AppStruct* app = AppGetCurrentApp();
            record->server->Initialize(tool, app ? AppGetWindow(app) : nullptr);
            tool->Release();
        }
    }
    return TRUE;
}

BOOL CPalettes::UpdateToolStatus(IDispatch* thisTool, VARIANT_BOOL* enabled, VARIANT_BOOL* checked) {
    if (enabled) *enabled = FALSE;
    if (checked) *checked = FALSE;
    // Until Initialize has found a main frame, both answers stay off, since Run would have no
    // window to dock a pane in.
    if (!m_hMainFrame) return TRUE;
    Initialize(thisTool);
    LONG id = 0;
    if (!ReadTool(thisTool, &id)) return TRUE;
    TableEntry entry = 0;
    // A command is enabled when its id is bound to an entry, and checked when its pane's window
    // exists and is visible. A pane that was hidden is therefore enabled but unchecked. True is 1
    // here as well, not VARIANT_TRUE.
    if (enabled) *enabled = m_entries.Lookup(id, entry) ? 1 : 0;
    HWND window = nullptr;
    if (checked && m_windows.Lookup(id, window)) *checked = IsWindow(window) && IsWindowVisible(window) ? 1 : 0;
    return TRUE;
}

// Fills the fixed title field. At most 31 of its 32 bytes are text, and clearing the whole field
// first leaves the terminating zero. The array reference in the signature keeps `sizeof title` at
// 32; a pointer parameter would give the size of a pointer.
void CPalettes::PaneTitle(BSTR name, char (&title)[32]) {
    const std::string text = DisplayName(name);
    const size_t size = extserver::WholeCharacters(text.data(), text.size(), sizeof title - 1);
    std::memset(title, 0, sizeof title);
    std::memcpy(title, text.data(), size);
}

// Run calls this after each docking message, whether the pane is new or shown again, but not after
// hiding one.
void CPalettes::NotifyShown() {
    CDbnfGraphicVariant application(static_cast<const void*>(AppGetCurrentApp()));
    CDbnfGraphicVariant empty("");
    CDbnfGraphicVariant none(static_cast<const void*>(nullptr));
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, 103, 1, 3, &application, &empty, &none);
}

// Toggles a palette's pane. The first call creates its window and docks it; later calls find the
// window in m_windows and hide or show it. The answer is TRUE on every path, so it doesn't tell
// whether a pane appeared.
BOOL CPalettes::Run(IDispatch* thisTool) {
    LONG id = 0;
    if (!ReadTool(thisTool, &id)) return TRUE;
    TableEntry entry = 0;
    m_entries.Lookup(id, entry);
    HWND window = nullptr;
    if (m_windows.Lookup(id, window)) {
        if (IsWindow(window) && IsWindowVisible(window)) {
            SendMessageA(m_hMainFrame, HOST_MSG_REMOVE_PANE, 0, LPARAM(id));
        } else {
            // This message has two forms. Showing a pane again sends the command id and the window
            // handle; the first docking below sends 0 and a pointer to a filled record.
            SendMessageA(m_hMainFrame, HOST_MSG_DOCK_PANE, WPARAM(id), reinterpret_cast<LPARAM>(window));
            NotifyShown();
        }
        return TRUE;
    }
    PaletteRecord* record = RecordOf(entry);
    if (!record) return TRUE;
    if (FAILED(record->server->CreateWindow(m_hMainFrame, id, &window)) || !window) return TRUE;
    auto* pane = new DockPaneRecord{}; // starts zeroed
    PaneTitle(record->name, pane->title);
    pane->style = 0x1012;
    pane->valueA = 30;
    pane->valueB = 30;
    pane->width = 150;
    pane->height = 150;
    MINMAXINFO limits{};
    // The -1 values mark "no answer". A window that sets its minimum to 220 by 0 gets a pane 220
    // wide and keeps the default height of 150, because only positive sizes are taken.
    limits.ptMinTrackSize = {-1, -1};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    if (limits.ptMinTrackSize.x > 0) pane->width = limits.ptMinTrackSize.x;
    if (limits.ptMinTrackSize.y > 0) pane->height = limits.ptMinTrackSize.y;
    pane->window = HostWindowToDword(window);
    pane->commandId = id;
    // Stored before the docking message goes out, so a status update arriving while the host
    // handles that message already finds the window.
    m_windows[id] = window;
    LONG* hints[2] = {&pane->hint1, &pane->hint2};
    for (SHORT i = 0; i < 2; ++i) {
        VARIANT answer;
        VariantInit(&answer);
        // Questions 0 and 1 fill hint1 and hint2 in turn. Only a VT_I4 answer is taken; after a
        // failure or another type the hint stays 0 from the zeroed record. The answer is cleared
        // each time, as it may own memory.
        if (SUCCEEDED(record->server->Query(PltQuestion(VT_I2, i), &answer)) && answer.vt == VT_I4)
            *hints[i] = answer.lVal;
        VariantClear(&answer);
    }
    SendMessageA(m_hMainFrame, HOST_MSG_DOCK_PANE, 0, reinterpret_cast<LPARAM>(pane));
    // SendMessage returns only after the host has handled the message, so the record has to live
    // just until here.
    delete pane;
    NotifyShown();
    return TRUE;
}

// The tool passed in plays no part: ending any one tool drops the panes, windows and table of all
// of them.
void CPalettes::Terminate(IDispatch*) {
    DropPalettes();
}

// Returns the object to its state before a scan, except that m_hMainFrame is kept and used again
// by the next Initialize. GetToolInfo and Terminate both rely on this order: docked panes,
// windows, table, then maps.
void CPalettes::DropPalettes() {
    m_toolPalettes.RemoveAllDockWnd();
    // The windows run code of the libraries about to be freed: they go first.
    POSITION pos = m_windows.GetStartPosition();
    while (pos) {
        LONG id = 0;
        HWND window = nullptr;
        // GetNextAssoc moves `pos` on before the window is destroyed, and the map is emptied only
        // after the loop, so the walk stays valid. The IsWindow test skips windows that are
        // already gone.
        m_windows.GetNextAssoc(pos, id, window);
        if (IsWindow(window)) DestroyWindow(window);
    }
    DisposePaletteTable();
    // The windows and entries of the freed libraries must not be reached by a later call.
    m_windows.RemoveAll();
    m_entries.RemoveAll();
}

// ---- IKorvanTool through the vtable ---------------------------------------------------------------

IMPLEMENT_NESTED_IUNKNOWN(CPalettes, KorvanTool)

namespace {

// Runs a member in the module's state; an exception becomes the HRESULT (an OLE exception's own
// code, else E_UNEXPECTED) with error information naming IKorvanTool.
template <class Body>
HRESULT Guarded(Body body) {
    try {
        body();
        return S_OK;
    } catch (CException* e) {
        // Process turns the exception into a code, and must run before Delete frees the exception
        // it reads.
        const SCODE sc = COleException::Process(e);
        e->Delete();
        ICreateErrorInfo* create = nullptr;
        if (SUCCEEDED(CreateErrorInfo(&create)) && create) {
            create->SetGUID(IID_IKorvanTool);
            create->SetDescription(const_cast<LPOLESTR>(u"IKorvanTool member failed"));
            IErrorInfo* info = nullptr;
            if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
                // SetErrorInfo keeps its own reference for the calling thread, so both local
                // references are released afterwards.
                SetErrorInfo(0, info);
                info->Release();
            }
            create->Release();
        }
        return sc;
    }
}

} // namespace

// The four IDispatch methods forward to the object's own dispatch interface. FALSE means no
// reference is added, so none is released. Late-bound calls thus go through the dispatch map and
// early-bound ones through the methods below; a changed signature must be changed in both.
STDMETHODIMP CPalettes::XKorvanTool::GetTypeInfoCount(UINT* count) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    return pThis->GetIDispatch(FALSE)->GetTypeInfoCount(count);
}
STDMETHODIMP CPalettes::XKorvanTool::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    return pThis->GetIDispatch(FALSE)->GetTypeInfo(index, lcid, info);
}
STDMETHODIMP CPalettes::XKorvanTool::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    return pThis->GetIDispatch(FALSE)->GetIDsOfNames(riid, names, count, lcid, ids);
}
STDMETHODIMP CPalettes::XKorvanTool::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                            VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    return pThis->GetIDispatch(FALSE)->Invoke(id, riid, lcid, flags, params, result, excepInfo, argErr);
}
STDMETHODIMP CPalettes::XKorvanTool::get_ClassID(BSTR* pVal) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    if (!pVal) return E_POINTER;
    // A null string from the member is passed on with S_OK; only an exception makes the HRESULT a
    // failure.
    return Guarded([&] { *pVal = pThis->GetClassID(); });
}
STDMETHODIMP CPalettes::XKorvanTool::get_Description(BSTR* pVal) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    if (!pVal) return E_POINTER;
    return Guarded([&] { *pVal = pThis->GetDescription(); });
}
STDMETHODIMP CPalettes::XKorvanTool::GetToolInfo(VARIANT* CommandNames, VARIANT* MenuCaptions, VARIANT* StatusPrompts,
                                                 VARIANT* ToolTips, VARIANT* Enabled, VARIANT* WantsUpdates,
                                                 LONG* pCount) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    if (!pCount) return E_POINTER;
    return Guarded([&] {
        *pCount = pThis->GetToolInfo(CommandNames, MenuCaptions, StatusPrompts, ToolTips, Enabled, WantsUpdates);
    });
}
STDMETHODIMP CPalettes::XKorvanTool::CopyBitmap(VARIANT_BOOL LargeButtons, VARIANT_BOOL Monochrome, VARIANT_BOOL* pbOk) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    if (!pbOk) return E_POINTER;
    return Guarded([&] { *pbOk = pThis->CopyBitmap(LargeButtons, Monochrome) ? VARIANT_TRUE : VARIANT_FALSE; });
}
STDMETHODIMP CPalettes::XKorvanTool::GetPicture(VARIANT_BOOL LargeButtons, VARIANT_BOOL Monochrome,
                                                IDispatch** ppPicture) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    if (!ppPicture) return E_POINTER;
    // Comparing with 0 accepts both 1 and VARIANT_TRUE (-1) as true.
    return Guarded([&] { *ppPicture = pThis->GetPicture(LargeButtons != 0, Monochrome != 0); });
}
STDMETHODIMP CPalettes::XKorvanTool::Run(IDispatch* ThisTool, VARIANT_BOOL* pbOk) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    if (!pbOk) return E_POINTER;
    return Guarded([&] { *pbOk = pThis->Run(ThisTool) ? VARIANT_TRUE : VARIANT_FALSE; });
}
STDMETHODIMP CPalettes::XKorvanTool::UpdateToolStatus(IDispatch* ThisTool, VARIANT_BOOL* Enabled, VARIANT_BOOL* Checked,
                                                      VARIANT_BOOL* pbOk) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    if (!pbOk) return E_POINTER;
    // Enabled and Checked need no null test here because the member skips whichever is null; only
    // the result pointer is required.
    return Guarded([&] {
        *pbOk = pThis->UpdateToolStatus(ThisTool, Enabled, Checked) ? VARIANT_TRUE : VARIANT_FALSE;
    });
}
STDMETHODIMP CPalettes::XKorvanTool::Initialize(IDispatch* ThisTool, VARIANT_BOOL* pbOk) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    if (!pbOk) return E_POINTER;
    return Guarded([&] { *pbOk = pThis->Initialize(ThisTool) ? VARIANT_TRUE : VARIANT_FALSE; });
}
STDMETHODIMP CPalettes::XKorvanTool::Terminate(IDispatch* ThisTool) {
    METHOD_PROLOGUE(CPalettes, KorvanTool)
    return Guarded([&] { pThis->Terminate(ThisTool); });
}
