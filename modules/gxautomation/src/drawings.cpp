// The Drawings collection and its enumerator: positions count the host's drawings from 0 in the host's
// order; names compare with the Drawings' Name, ignoring case.
#include "drawings.h"

#include "inet.h"

#include <mbstring.h>

namespace {

// Lets scripts count, fetch, create, open and close the drawings of the running application, and
// walk them one by one. No list is kept here: each lookup walks the host's own drawings with a
// cookie, so positions shift when a drawing is opened or closed. Add and Open ask the host
// application's interface first and fall back on AddDrawing, which makes the drawing through the
// application object. The enumerator holds a reference to its collection and remembers the cookie
// of the last drawing it passed, with -1 standing for the place before the first.
const GUID& kDwgsSource = CLSID_XApplication;

// The host drawing at a position of the walk, null past the end.
DrawingStruct* DrawingAt(AppStruct* app, LONG position) {
    HostPosition cookie = 0;
    DrawingStruct* d = AppDrawingFirst(app, &cookie);
    // Position 2 takes the first drawing and then two steps. A negative position takes no step and
    // would give the first drawing, so callers check the range before they come here.
    for (LONG i = 0; d && i < position; ++i)
        d = AppDrawingNext(app, &cookie);
    return d;
}

// An open that succeeded and has more to tell (what the reader left out of the drawing): its error
// information says what, for the script to read, as a save's does.
const HRESULT kOpenedWithNotices = MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x0202);

// The description the thread's error information holds, taken; empty when there is none.
std::string TakeErrorText() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands its object over and clears the thread's slot, so a text taken here cannot
    // be read again as the report of a later call.
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BSTR text = nullptr;
    std::string taken;
    if (SUCCEEDED(info->GetDescription(&text)) && text) taken = gxauto::AnsiText(text).str();
    SysFreeString(text);
    info->Release();
    return taken;
}

// A Drawing handed out with a reference through its IDrawing.
HRESULT HandOut(CDrawingObject* drawing, IDrawing** out) {
    // The controlling unknown is asked rather than the object itself, so that a drawing that is
    // part of an aggregate answers with its outer identity. The reference gained belongs to the
    // caller.
    return drawing->GetControllingUnknown()->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(out));
}

} // namespace

// ---- the collection -----------------------------------------------------------------------------------

HRESULT CDrawingsObject::AddDrawing(const char* templateName, int templateFlag, CDrawingObject** out) {
    if (!out) return Err_Report_InvalidPointer(kDwgsSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!m_application) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    // CreateDrawingObject takes no template, so the name and flag have to be left with the
    // application before it is called. A null name is passed on as it is.
    m_application->SetNewDrawingTemplate(templateName, templateFlag);
    return CreateDrawingObject(out);
}

STDMETHODIMP CDrawingsObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kDwgsSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    return static_cast<IApplication*>(m_application)
        ->QueryInterface(IID_IApplication, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CDrawingsObject::get_Parent(IApplication** pVal) {
    return get_Application(pVal);
}

STDMETHODIMP CDrawingsObject::get_Count(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kDwgsSource, __LINE__, __FILE__);
    *pVal = 0;
    AppStruct* app = HostApp();
    if (!app) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    *pVal = AppDrawingCount(app);
    return S_OK;
}

// Takes a position counted from 0 or a name. Integer types are brought to VT_I4 and share one
// case; other types, and a null Index, which leaves the variant empty, end in the wrong-type
// report.
STDMETHODIMP CDrawingsObject::get_Item(VARIANT* Index, IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kDwgsSource, __LINE__, __FILE__);
    *pVal = nullptr;
    CComVariant index;
    if (Index) {
        // Follows a by-reference variant to its value, so that a script's variable reaches the
        // same cases as a literal.
        const HRESULT hr = VariantCopyInd(&index, Index);
        if (FAILED(hr)) return gxauto::Bare(hr);
    }
    AppStruct* app = HostApp();
    if (!app) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    switch (index.vt) {
    case VT_I2:
    case VT_UI2:
    case VT_UI4: {
        // An unsigned value too large for a LONG, such as 3000000000, fails here instead of
        // turning into a negative position.
        const HRESULT hr = VariantChangeType(&index, &index, 0, VT_I4);
        if (FAILED(hr)) return gxauto::Bare(hr);
        [[fallthrough]];
    }
    case VT_I4: {
        // The range test comes before the walk because DrawingAt would answer -1 with the first
        // drawing. With three drawings, 0 to 2 pass and 3 is reported as out of bounds.
        DrawingStruct* d =
            index.lVal >= 0 && index.lVal < AppDrawingCount(app) ? DrawingAt(app, index.lVal) : nullptr;
        if (!d) return Err_Report_ArrayOutOfBounds(kDwgsSource, __LINE__, __FILE__);
        CDrawingObject* drawing = nullptr;
        const HRESULT hr = DrawingObjectFromHost(d, &drawing, TRUE, m_application);
        return FAILED(hr) ? hr : HandOut(drawing, pVal);
    }
    case VT_BSTR: {
        HostPosition cookie = 0;
        // The first drawing that matches in the host's order wins when two share a name. The
        // comparison is with get_Name, which gives the whole path name when there is one, so the
        // title finds just a drawing without a path.
        for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d; d = AppDrawingNext(app, &cookie)) {
            CDrawingObject* drawing = nullptr;
            const HRESULT hr = DrawingObjectFromHost(d, &drawing, TRUE, m_application);
            if (FAILED(hr)) return hr;
            IUnknown* self = drawing->GetControllingUnknown();
            // A wrapper made only for the comparison goes again with its temporary reference.
            self->AddRef();
            BSTR name = nullptr;
            // A drawing whose name cannot be had counts as no match, and the search goes on with
            // the next.
            const bool match = SUCCEEDED(drawing->get_Name(&name)) && _wcsicmp(name, index.bstrVal) == 0;
            SysFreeString(name);
            // The caller's reference is taken before the temporary one goes, or a wrapper made for
            // the comparison could vanish between the two.
            const HRESULT handed = match ? HandOut(drawing, pVal) : S_OK;
            self->Release();
            if (match) return handed;
        }
        return Err_Report_NotInCollection(kDwgsSource, __LINE__, __FILE__);
    }
    default:
        return Err_Report_WrongVariantType(kDwgsSource, __LINE__, __FILE__);
    }
}

STDMETHODIMP CDrawingsObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kDwgsSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    CComObject<CEnumDrawings>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e))) return Err_Report_OutOfMemory(kDwgsSource, __LINE__, __FILE__);
    // -1 puts the enumerator before the first drawing.
    e->Bind(this, -1);
    const HRESULT hr = e->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(pVal));
    // A failed QueryInterface has added no reference, so nobody else would free the enumerator.
    // Its destructor gives back the reference to the collection that Bind took.
    if (FAILED(hr)) delete e;
    return hr;
}

// Makes a drawing from a template, or without one when Template is absent or not a text. The host
// gets the first try; when it has no interface or gives no drawing, AddDrawing makes it and the
// new drawing is made active here. The caller may pass a null pVal and still get the drawing
// created.
STDMETHODIMP CDrawingsObject::Add(VARIANT* Template, IDrawing** pVal) {
    if (pVal) *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    // Only a text names a template.
    std::string name;
    const bool named = Template && Template->vt == VT_BSTR;
    if (named) {
        const gxauto::FileNameText file(Template->bstrVal);
        if (const HRESULT refused = file.Held(kDwgsSource); FAILED(refused)) return refused;
        // Copied because the converted text ends with this block, while templateName points into
        // name until the drawing is made.
        name = file.str();
    }
    const char* templateName = named ? name.c_str() : nullptr;
    IDrawing* local = nullptr;
    IDrawing** out = pVal ? pVal : &local;
    IHostApplication* host = nullptr;
    if (SUCCEEDED(m_application->HostInterface(&host)) && host) {
        IUnknown* object = nullptr;
        HRESULT hr = host->NewDrawing(const_cast<char*>(templateName), &object);
        host->Release();
        if (SUCCEEDED(hr) && object) {
            hr = object->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(out));
            object->Release();
            if (SUCCEEDED(hr)) {
                // local is filled when the caller wanted no result; the reference the host path
                // produced is then dropped here.
                if (local) local->Release();
                return S_OK;
            }
        }
    }
    CDrawingObject* drawing = nullptr;
    const HRESULT hr = AddDrawing(templateName, 1, &drawing);
    if (FAILED(hr)) return hr;
    if (AppStruct* app = HostApp()) AppRecSetActiveDrawing(app, drawing->HostDrawing());
    return pVal ? HandOut(drawing, pVal) : S_OK;
}

STDMETHODIMP CDrawingsObject::Close() {
    AppStruct* app = HostApp();
    if (!app) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    IHostApplication* host = nullptr;
    // The host is asked first because its closing can be cancelled, which is told as S_FALSE. If
    // it fails or is absent, the drawings are disposed of directly, with no saving and no
    // question.
    if (SUCCEEDED(m_application->HostInterface(&host)) && host) {
        LONG cancelled = 0;
        const HRESULT hr = host->CloseAllDrawings(&cancelled);
        host->Release();
        if (SUCCEEDED(hr)) return cancelled ? S_FALSE : hr;
    }
    HostPosition cookie = 0;
    // Starts again from the first drawing each time, since the one the cookie stood on has just
    // been disposed of.
    while (DrawingStruct* d = AppDrawingFirst(app, &cookie))
        DrawingDispose(&d);
    return S_OK;
}

// Reads the file into the root graphic of a newly made drawing. After success the drawing takes
// the file's path name and becomes active; after failure it is closed again. Notices are what the
// reader wrote into its message buffer although it succeeded.
HRESULT CDrawingsObject::OpenThroughHost(const char* name, IDrawing** out, std::string& notices) {
    CDrawingObject* drawing = nullptr;
    HRESULT hr = AddDrawing(nullptr, 1, &drawing);
    if (FAILED(hr)) return hr;
    IUnknown* self = drawing->GetControllingUnknown();
    // Holds the wrapper through the reading and through Close on the failure path, which disposes
    // of the drawing underneath it.
    self->AddRef();
    GraphicStruct* root = nullptr;
    DrawingStruct* host = drawing->HostDrawing();
    char error[4096] = {};
    hr = drawing->GetRootGraphic(&root);
    if (SUCCEEDED(hr) && !GraphicStgOpenEx(root, host, HostApp(), name, 0, 0, error, sizeof error, 35, 0, 0))
        hr = GXError(kDwgsSource, error, IID_Drawings, E_FAIL, __LINE__, __FILE__);
    if (FAILED(hr)) {
        // The new drawing does not stay open; the report is the reading's.
        IErrorInfo* info = nullptr;
        // Close changes the thread's error information, so the report of the failed reading is
        // taken out first and put back afterwards. SetErrorInfo holds its own reference, hence the
        // Release.
        GetErrorInfo(0, &info);
        VARIANT missing = gxauto::vtMissing;
        // With all three arguments missing, Close neither saves nor asks for a file name.
        drawing->Close(&missing, &missing, &missing);
        SetErrorInfo(0, info);
        if (info) info->Release();
        self->Release();
        return hr;
    }
    notices = error;
    DrawingSetPathName(host, name);
    AppRecSetActiveDrawing(HostApp(), host);
    hr = HandOut(drawing, out);
    self->Release();
    return hr;
}

// Checks the name and the filter before anything is fetched, downloads a web address, lets the
// host open the file or falls back on OpenThroughHost, then marks the drawing read-only and
// removes the download. Exits after a successful download must delete the temporary file too.
STDMETHODIMP CDrawingsObject::Open(BSTR Filename, VARIANT* ReadOnly, VARIANT* Filter, IDrawing** pVal) {
    if (pVal) *pVal = nullptr;
    if (!m_application) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    const gxauto::FileNameText file(Filename);
    if (const HRESULT refused = file.Held(kDwgsSource); FAILED(refused)) return refused;
    // The file goes through the translator its extension chooses; a Filter given must be one of the
    // application's.
    std::string filter;
    // A missing filter comes back as S_FALSE, which is no failure, so the opening goes on.
    if (const HRESULT known = gxauto::DescribeFilter(m_application, Filter, kDwgsSource, filter);
        FAILED(known))
        return known;
    std::string name = file.str();
    // A web address is downloaded into a new temporary file first, which goes again at the end.
    std::string downloaded, server, directory;
    const char* remote = nullptr;
    HRESULT hr = S_OK;
    // A download that fails says why, with its HRESULT.
    std::string why;
    if (gxauto::InetParseHttpUrl(name.c_str(), server, remote)) {
        hr = gxauto::InetDownloadHttpFile(server.c_str(), remote, downloaded, &why);
        if (FAILED(hr))
            return GXError(kDwgsSource, ("cannot download " + name + ": " + why).c_str(), IID_Drawings, hr,
                           __LINE__, __FILE__);
        name = downloaded;
    } else if (gxauto::InetParseFtpUrl(name.c_str(), server, directory, remote)) {
        hr = gxauto::InetDownloadFtpFile(server.c_str(), directory.c_str(), remote, downloaded, &why);
        if (FAILED(hr))
            return GXError(kDwgsSource, ("cannot download " + name + ": " + why).c_str(), IID_Drawings, hr,
                           __LINE__, __FILE__);
        name = downloaded;
    }
    IDrawing* local = nullptr;
    IDrawing** out = pVal ? pVal : &local;
    bool opened = false;
    std::string notices;
    IHostApplication* host = nullptr;
    if (SUCCEEDED(m_application->HostInterface(&host)) && host) {
        IUnknown* object = nullptr;
        SetErrorInfo(0, nullptr); // what the host's open leaves in the error information is its own
        hr = host->OpenDrawing(name.data(), &object);
        host->Release();
        // Taken at once, before later calls can replace the error information.
        if (SUCCEEDED(hr)) notices = TakeErrorText();
        // A host object that does not open drawings itself leaves it to coredb.
        if (FAILED(hr) && hr != E_NOTIMPL) {
            // This return skips the clean-up at the end, so the temporary file is deleted here.
            if (!downloaded.empty()) DeleteFileA(downloaded.c_str());
            return hr;
        }
        if (object) {
            // The host may succeed without giving an object, or give one that is no IDrawing;
            // opened then stays false and the file is read through OpenThroughHost.
            opened = SUCCEEDED(object->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(out)));
            object->Release();
        }
        hr = S_OK;
    }
    if (!opened) hr = OpenThroughHost(name.c_str(), out, notices);
    // A drawing opened read-only is never saved over its file.
    int readOnly = 0;
    LONG handle = 0;
    // The flag is set through the handle because the drawing may be the host's own object, of
    // which just the IDrawing interface is known here. It needs the reference in out, so it comes
    // before local is released.
    if (SUCCEEDED(hr) && *out && VarGetBoolean(ReadOnly, &readOnly) && readOnly &&
        SUCCEEDED((*out)->get__Handle(&handle)))
        if (auto* drawing = static_cast<DrawingStruct*>(I4ToHostHandle(handle)))
            DrawingRecSetFlags(drawing, DrawingRecFlags(drawing) | DRAWING_FLAG_READ_ONLY);
    if (local) local->Release();
    if (!downloaded.empty()) DeleteFileA(downloaded.c_str());
    // What the reader left out is told beside the drawing.
    if (SUCCEEDED(hr) && !notices.empty())
        return GXError(kDwgsSource, notices.c_str(), IID_Drawings, kOpenedWithNotices, __LINE__, __FILE__);
    // With notices the return above gives kOpenedWithNotices, 0x00040202, a success code: the
    // drawing in pVal is valid and the caller must release it.
    return hr;
}

// The inverse of get_Item by position: the number found here fetches the same drawing while the
// collection stays unchanged. pVal keeps -1 when the handle is zero or belongs to no open drawing.
STDMETHODIMP CDrawingsObject::_FindIndex(LONG hDrawing, LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kDwgsSource, __LINE__, __FILE__);
    *pVal = -1;
    if (hDrawing == 0) return gxauto::Bare(E_INVALIDARG);
    AppStruct* app = HostApp();
    if (!app) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    const auto* wanted = static_cast<DrawingStruct*>(I4ToHostHandle(hDrawing));
    HostPosition cookie = 0;
    LONG position = 0;
    for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d && wanted;
         d = AppDrawingNext(app, &cookie), ++position)
        if (d == wanted) {
            *pVal = position;
            return S_OK;
        }
    return Err_Report_ArrayOutOfBounds(kDwgsSource, __LINE__, __FILE__);
}

// ---- the enumerator ------------------------------------------------------------------------------------

CEnumDrawings::~CEnumDrawings() {
    if (CDrawingsObject* collection = m_collection) {
        m_collection = nullptr;
        collection->Release();
    }
}

// Expects an enumerator not yet bound, since a collection held before would not be released. The
// reference keeps the collection alive for as long as the enumerator.
void CEnumDrawings::Bind(CDrawingsObject* collection, HostPosition position) {
    collection->AddRef();
    m_collection = collection;
    m_position = position;
}

DrawingStruct* CEnumDrawings::Advance(AppStruct* app) {
    HostPosition cookie = m_position;
    DrawingStruct* d = cookie == -1 ? AppDrawingFirst(app, &cookie) : AppDrawingNext(app, &cookie);
    // At the end the position stays on the last drawing, or at -1 when there are none, so it never
    // holds a cookie from a failed step.
    if (d) m_position = cookie;
    return d;
}

STDMETHODIMP CEnumDrawings::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
    // The COM rule for enumerators: the count fetched may be left out when exactly one element is
    // asked for.
    if (!rgVar || (celt != 1 && !pCeltFetched)) return gxauto::Bare(E_POINTER);
    AppStruct* app = m_collection ? m_collection->HostApp() : nullptr;
    if (!app) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    // The drawings left after the position.
    ULONG left = 0;
    {
        // Counts ahead on a copy of the cookie, leaving m_position for Advance to move below. The
        // walk stops at celt, so a short request does not run through the whole collection.
        HostPosition cookie = m_position;
        for (DrawingStruct* d = cookie == -1 ? AppDrawingFirst(app, &cookie) : AppDrawingNext(app, &cookie);
             d && left < celt; d = AppDrawingNext(app, &cookie))
            ++left;
    }
    // With three drawings left and celt 5, fetched is 3 and the result S_FALSE; with celt 2 it is
    // 2 and S_OK.
    const ULONG fetched = left < celt ? left : celt;
    if (pCeltFetched) *pCeltFetched = fetched;
    for (ULONG i = 0; i < fetched; ++i) {
        DrawingStruct* d = Advance(app);
        IDrawing* drawing = nullptr;
        IDispatch* dispatch = nullptr;
        HRESULT hr = DrawingDispatchFromHost(d, &drawing, TRUE, m_collection->ApplicationObject());
        if (SUCCEEDED(hr)) hr = drawing->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        if (FAILED(hr)) return hr;
        // Releases what the slot held, so the caller's array must contain initialised variants.
        // The slot then owns the dispatch reference.
        VariantClear(&rgVar[i]);
        rgVar[i].vt = VT_DISPATCH;
        rgVar[i].pdispVal = dispatch;
    }
    return fetched < celt ? S_FALSE : S_OK;
}

STDMETHODIMP CEnumDrawings::Skip(ULONG celt) {
    AppStruct* app = m_collection ? m_collection->HostApp() : nullptr;
    if (!app) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    // Moves the position without making wrappers. Skipping 5 with three left ends on the last
    // drawing and returns S_FALSE; skipping 0 returns S_OK.
    for (ULONG i = 0; i < celt; ++i)
        if (!Advance(app)) return S_FALSE;
    return S_OK;
}

STDMETHODIMP CEnumDrawings::Reset() {
    m_position = -1;
    return S_OK;
}

STDMETHODIMP CEnumDrawings::Clone(IEnumVARIANT** ppEnum) {
    if (!ppEnum) return Err_Report_InvalidPointer(kDwgsSource, __LINE__, __FILE__);
    *ppEnum = nullptr;
    if (!m_collection) return Err_Report_Unexpected(kDwgsSource, __LINE__, __FILE__);
    CComObject<CEnumDrawings>* e = nullptr;
    if (FAILED(gxauto::NewObject(&e))) return Err_Report_OutOfMemory(kDwgsSource, __LINE__, __FILE__);
    // The copy starts at the same place and moves independently from there, with its own reference
    // to the collection.
    e->Bind(m_collection, m_position);
    const HRESULT hr = e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(ppEnum));
    if (FAILED(hr)) delete e;
    return hr;
}
