// Picture objects over a bitmap or metafile handle, read through IDispatch by the names of their
// properties.
#include "olectl.h"

#include "objbase.h"

#include <atomic>
#include <new>

namespace {

// HIMETRIC of a number of pixels at 96 per inch.
LONG Himetric(LONG pixels) {
    return static_cast<LONG>((static_cast<int64_t>(pixels) * 2540 + 48) / 96);
}

bool SameName(const OLECHAR* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const unsigned ca = static_cast<unsigned>(*a), cb = static_cast<unsigned char>(*b);
        auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(ca) != lower(cb)) return false;
    }
    return *a == 0 && *b == 0;
}

class Picture final : public IDispatch {
public:
    Picture(const PICTDESC& desc, bool own) : m_type(desc.picType), m_own(own) {
        if (m_type == PICTYPE_BITMAP) {
            m_bitmap = desc.bmp.hbitmap;
            BITMAP bm{};
            if (GetObjectA(m_bitmap, sizeof bm, &bm) == sizeof bm) {
                m_width = Himetric(bm.bmWidth);
                m_height = Himetric(bm.bmHeight);
            }
        } else {
            m_metafile = desc.wmf.hmeta;
            m_width = desc.wmf.xExt;
            m_height = desc.wmf.yExt;
        }
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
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
            if (names[i] && i == 0)
                for (const auto& p : kProperties)
                    if (SameName(names[i], p.name)) ids[i] = p.id;
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
        LONG value = 0;
        switch (id) {
        case DISPID_PICT_HANDLE:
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
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = value;
        }
        return S_OK;
    }

private:
    ~Picture() {
        if (!m_own) return;
        if (m_bitmap) DeleteObject(m_bitmap);
        if (m_metafile) DeleteMetaFile(m_metafile);
    }

    std::atomic<ULONG> m_refs{0};
    UINT m_type;
    bool m_own;
    HBITMAP m_bitmap = nullptr;
    HMETAFILE m_metafile = nullptr;
    LONG m_width = 0;
    LONG m_height = 0;
};

} // namespace

HRESULT OleCreatePictureIndirect(LPPICTDESC desc, REFIID riid, BOOL fOwn, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!desc || (desc->picType != PICTYPE_BITMAP && desc->picType != PICTYPE_METAFILE)) return E_INVALIDARG;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) return E_NOINTERFACE;
    auto* picture = new (std::nothrow) Picture(*desc, fOwn != FALSE);
    if (!picture) return E_OUTOFMEMORY;
    return picture->QueryInterface(riid, out);
}
