// Picture objects over a bitmap or metafile handle, read through IDispatch by the names of their
// properties and through IPicture, which renders a bitmap into a device context.
#include "olectl.h"

#include "objbase.h"

#include <atomic>
#include <cmath>
#include <new>

namespace {

// HIMETRIC of a number of pixels at 96 per inch.
LONG Himetric(LONG pixels) {
    // Adding 48, half the divisor, rounds a non-negative size to the nearest unit: 96 pixels give
    // 2540, and 5 give (12700 + 48) / 96 = 132. The product is 64-bit because a million pixels
    // times 2540 would already overflow a LONG.
    return static_cast<LONG>((static_cast<int64_t>(pixels) * 2540 + 48) / 96);
}

// Ignores case for ASCII letters only, whatever the locale. Both strings must end together, so
// "Hand" doesn't match "Handle".
bool SameName(const OLECHAR* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const unsigned ca = static_cast<unsigned>(*a), cb = static_cast<unsigned char>(*b);
        auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(ca) != lower(cb)) return false;
    }
    return *a == 0 && *b == 0;
}

// One object with two faces over a single GDI handle: Invoke and the get_ methods read the same
// fields. The type, handle and sizes are fixed by the constructor; only the palette and the
// keep-format flag change later.
class Picture final : public IDispatch, public IPicture {
public:
    Picture(const PICTDESC& desc, bool own) : m_type(desc.picType), m_own(own) {
        if (m_type == PICTYPE_BITMAP) {
            m_bitmap = desc.bmp.hbitmap;
            BITMAP bm{};
            // If the handle can't be read as a bitmap, the sizes stay 0. The picture is still
            // created, and Render then returns E_FAIL.
            if (GetObjectA(m_bitmap, sizeof bm, &bm) == sizeof bm) {
                m_pixelWidth = bm.bmWidth;
                m_pixelHeight = bm.bmHeight;
                m_width = Himetric(bm.bmWidth);
                m_height = Himetric(bm.bmHeight);
            }
        } else {
            m_metafile = desc.wmf.hmeta;
            // Metafile extents are stored as given, with no conversion from pixels.
            m_width = desc.wmf.xExt;
            m_height = desc.wmf.yExt;
        }
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // IUnknown is answered with the IDispatch pointer, whichever interface was asked, because
        // COM compares IUnknown pointers to tell whether two interfaces belong to one object.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IPictureDisp)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IPicture)) {
            *object = static_cast<IPicture*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return DISP_E_BADINDEX;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        static const struct {
            const char* name;
            DISPID id;
        } kProperties[] = {{"Handle", DISPID_PICT_HANDLE}, {"hPal", DISPID_PICT_HPAL}, {"Type", DISPID_PICT_TYPE},
                           {"Width", DISPID_PICT_WIDTH},   {"Height", DISPID_PICT_HEIGHT}};
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            // Only the first name is a member; later ones would name its arguments, and these
            // properties take none. So {"Width", "x"} fills in the ID of Width, leaves
            // DISPID_UNKNOWN for "x" and returns DISP_E_UNKNOWNNAME.
            if (names[i] && i == 0)
                for (const auto& p : kProperties)
                    if (SameName(names[i], p.name)) ids[i] = p.id;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        // Tests one bit of a mask, so a call flagged as both method and property get is accepted,
        // while a plain put is refused.
        if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        LONG value = 0;
        switch (id) {
        case DISPID_PICT_HANDLE:
            // The result is a VT_I4, so only the low 32 bits of the handle are passed on.
            value = static_cast<LONG>(reinterpret_cast<intptr_t>(
                m_type == PICTYPE_BITMAP ? static_cast<void*>(m_bitmap) : static_cast<void*>(m_metafile)));
            break;
        case DISPID_PICT_HPAL:
            value = 0;
            break;
        case DISPID_PICT_TYPE:
            value = static_cast<LONG>(m_type);
            break;
        case DISPID_PICT_WIDTH:
            value = m_width;
            break;
        case DISPID_PICT_HEIGHT:
            value = m_height;
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result) {
            // The caller's VARIANT is taken as uninitialised: whatever it held is overwritten, not
            // released. A null `result` is allowed and still gets the ID checked.
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = value;
        }
        return S_OK;
    }

    // ---- IPicture ----
    STDMETHODIMP get_Handle(OLE_HANDLE* pHandle) override {
        if (!pHandle) return E_POINTER;
        *pHandle = static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(
            m_type == PICTYPE_BITMAP ? static_cast<void*>(m_bitmap) : static_cast<void*>(m_metafile)));
        return S_OK;
    }
    STDMETHODIMP get_hPal(OLE_HANDLE* phPal) override {
        if (!phPal) return E_POINTER;
        *phPal = m_palette;
        return S_OK;
    }
    STDMETHODIMP get_Type(SHORT* pType) override {
        if (!pType) return E_POINTER;
        *pType = static_cast<SHORT>(m_type);
        return S_OK;
    }
    STDMETHODIMP get_Width(OLE_XSIZE_HIMETRIC* pWidth) override {
        if (!pWidth) return E_POINTER;
        *pWidth = m_width;
        return S_OK;
    }
    STDMETHODIMP get_Height(OLE_YSIZE_HIMETRIC* pHeight) override {
        if (!pHeight) return E_POINTER;
        *pHeight = m_height;
        return S_OK;
    }
    // The source rectangle in HIMETRIC (y up) becomes one in pixels (y down) of the bitmap, stretched
    // into the destination: opposite signs of the two heights or widths mirror.
    STDMETHODIMP Render(HDC hDC, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                        OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT) override {
        if (!hDC) return E_INVALIDARG;
        if (m_type != PICTYPE_BITMAP) return E_NOTIMPL;
        if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return E_INVALIDARG;
        // Both sizes are divisors below. They are 0 when the constructor couldn't read the bitmap.
        if (m_width <= 0 || m_height <= 0) return E_FAIL;
        auto column = [&](double h) { return static_cast<int>(std::lround(h * m_pixelWidth / m_width)); };
        // HIMETRIC heights count up from the bottom edge, pixel rows down from the top. For a
        // bitmap 48 pixels high, m_height is 1270, so row(0) is 48 and row(1270) is 0. A caller
        // who passes ySrc = 1270 and cySrc = -1270 gets rows 0 to 48, the whole picture upright.
        auto row = [&](double h) { return static_cast<int>(std::lround(m_pixelHeight - h * m_pixelHeight / m_height)); };
        // Each edge is rounded on its own and the size is their difference, so neighbouring source
        // strips share an edge without gap or overlap. The sum is done in double because two LONGs
        // could overflow.
        const int sx0 = column(xSrc), sx1 = column(double(xSrc) + cxSrc);
        const int sy0 = row(ySrc), sy1 = row(double(ySrc) + cySrc);
        if (sx0 == sx1 || sy0 == sy1) return S_OK; // less than a pixel of the source
        HDC memory = CreateCompatibleDC(hDC);
        if (!memory) return E_FAIL;
        // Null means the bitmap couldn't be selected, for instance because another device context
        // holds it; nothing is drawn then and the result is E_FAIL.
        HGDIOBJ previous = SelectObject(memory, m_bitmap);
        BOOL drawn = FALSE;
        if (previous) {
            // The source extents may be negative here; StretchBlt mirrors the image when their
            // sign differs from that of cx or cy.
            drawn = StretchBlt(hDC, x, y, cx, cy, memory, sx0, sy0, sx1 - sx0, sy1 - sy0, SRCCOPY);
            // The bitmap must leave the memory DC before either is deleted, since GDI doesn't
            // delete a bitmap that is still selected.
            SelectObject(memory, previous);
        }
        DeleteDC(memory);
        return drawn ? S_OK : E_FAIL;
    }
    STDMETHODIMP set_hPal(OLE_HANDLE hPal) override {
        // Only remembered for get_hPal; Render doesn't select it, and the destructor doesn't
        // delete it.
        m_palette = hPal;
        return S_OK;
    }
    STDMETHODIMP get_CurDC(HDC* phDC) override {
        // Render's memory DC lives only for the length of one call, so there is no current DC to
        // report.
        if (!phDC) return E_POINTER;
        *phDC = nullptr;
        return S_OK;
    }
    STDMETHODIMP SelectPicture(HDC, HDC* phDCOut, OLE_HANDLE* phBmpOut) override {
        // The outputs are cleared even though the call fails, so the caller isn't left with stray
        // handles.
        if (phDCOut) *phDCOut = nullptr;
        if (phBmpOut) *phBmpOut = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP get_KeepOriginalFormat(BOOL* pKeep) override {
        if (!pKeep) return E_POINTER;
        *pKeep = m_keepFormat;
        return S_OK;
    }
    STDMETHODIMP put_KeepOriginalFormat(BOOL keep) override {
        m_keepFormat = keep;
        return S_OK;
    }
    STDMETHODIMP PictureChanged() override { return S_OK; }
    STDMETHODIMP SaveAsFile(LPSTREAM, BOOL, LONG* pCbSize) override {
        if (pCbSize) *pCbSize = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP get_Attributes(DWORD* pDwAttr) override {
        if (!pDwAttr) return E_POINTER;
        *pDwAttr = m_type == PICTYPE_METAFILE ? PICTURE_SCALABLE : 0;
        return S_OK;
    }

private:
    // Without ownership the handle stays with whoever supplied it and must outlive the picture.
    // With it, at most one of the two handles is set, the one matching m_type.
    ~Picture() {
        if (!m_own) return;
        if (m_bitmap) DeleteObject(m_bitmap);
        if (m_metafile) DeleteMetaFile(m_metafile);
    }

    // Starts at 0: the QueryInterface call in OleCreatePictureIndirect takes the first reference.
    std::atomic<ULONG> m_refs{0};
    UINT m_type;
    bool m_own;
    HBITMAP m_bitmap = nullptr;
    HMETAFILE m_metafile = nullptr;
    // Size in HIMETRIC, as reported to callers; the pixel size below is set for bitmaps only and
    // serves Render.
    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_pixelWidth = 0;
    LONG m_pixelHeight = 0;
    OLE_HANDLE m_palette = 0;
    BOOL m_keepFormat = FALSE;
};

} // namespace

HRESULT OleCreatePictureIndirect(LPPICTDESC desc, REFIID riid, BOOL fOwn, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!desc || (desc->picType != PICTYPE_BITMAP && desc->picType != PICTYPE_METAFILE)) return E_INVALIDARG;
    // Checked before the object exists. A new Picture has no references, so if its QueryInterface
    // refused the IID, no Release would ever free it.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) && !IsEqualIID(riid, IID_IPictureDisp) &&
        !IsEqualIID(riid, IID_IPicture))
        return E_NOINTERFACE;
    // Ownership of the handle passes only if this succeeds; on every error return the caller still
    // has to free it.
    auto* picture = new (std::nothrow) Picture(*desc, fOwn != FALSE);
    if (!picture) return E_OUTOFMEMORY;
    return picture->QueryInterface(riid, out);
}
