// The NamedColors collection and NamedColor: colours of the host's named-colour table, whole, by
// component and as hue, saturation and brightness (the hexcone model).
#include "namedcolors.h"

#include <algorithm>
#include <cmath>

namespace {

// Into [0, 1]; what is no number becomes 0.
double ColorUnit(double v) {
    // Negated because every comparison with NaN is false; a plain v < 0.0 would let NaN through.
    if (!(v >= 0.0)) return 0.0;
    return v > 1.0 ? 1.0 : v;
}

// A component's byte: 255 from 1 up, else the value times 255 truncated toward zero; below 0 (and what
// is no number) 0.
LONG ComponentByte(double value) {
    // Tested before the conversion, so large values and infinity never reach the cast to LONG; 0.5
    // gives 127.5 and so 127.
    if (value >= 1.0) return 255;
    if (!(value > 0.0)) return 0;
    return LONG(value * 255.0);
}

// Red goes into the low byte, green into the next and blue into the third: (1.0, 0.5, 0.0) gives
// 0x007FFF. The parts must already lie in 0..1, since a larger one would spill into its
// neighbour's bits.
LONG Pack(const double rgb[3]) {
    return LONG(rgb[0] * 255.0) | (LONG(rgb[1] * 255.0) << 8) | (LONG(rgb[2] * 255.0) << 16);
}

} // namespace

namespace gxauto {

void RgbToHsv(double r, double g, double b, double hsv[3]) {
    const double v = ColorUnit(std::max({r, g, b}));
    const double x = ColorUnit(std::min({r, g, b}));
    hsv[2] = v;
    const double d = v - x;
    // Grey has no hue, so hue and saturation become 0; this also keeps d and v from being zero in
    // the divisions below.
    if (d <= 0.0) {
        hsv[0] = hsv[1] = 0.0;
        return;
    }
    // Each is the component's distance from the largest one as a share of the range: 0 for the
    // largest, 1 for the smallest.
    const double rr = ColorUnit((v - r) / d), gg = ColorUnit((v - g) / d), bb = ColorUnit((v - b) / d);
    double h;
    // The exact comparisons work because v and x are unchanged copies of components in 0..1. The
    // largest component picks a third of the circle and the smallest one the half of it.
    if (r == v)
        h = g == x ? 5.0 + bb : 1.0 - gg;
    else if (g == v)
        h = b == x ? 1.0 + rr : 3.0 - bb;
    else
        h = r == x ? 3.0 + gg : 5.0 - rr;
    hsv[0] = h / 6.0; // pure red gives 1.0
    hsv[1] = std::min(d / v, 1.0);
}

// Splits the hue circle into six sectors, i being the sector and f the position within it. Hue
// 1/12 with full saturation and brightness gives x = 0.5, i = 0, m = 0 and k = 0.5, so row 0
// yields (1, 0.5, 0), the orange of RgbToHsv.
void HsvToRgb(const double hsv[3], double rgb[3]) {
    const double h = hsv[0], s = hsv[1], v = hsv[2];
    if (v <= 0.0) {
        rgb[0] = rgb[1] = rgb[2] = 0.0;
        return;
    }
    // The smallest component; within a sector k climbs from m to v while n falls from v to m.
    const double m = ColorUnit(v * (1.0 - s));
    const double x = 6.0 * h;
    const int i = int(std::floor(x));
    const double f = x - i;
    const double k = ColorUnit(m + v * s * f);
    double n = v - v * s * f;
    if (n < 0.0 || n > 1.0) n = 0.0;
    const double table[6][3] = {{v, k, m}, {n, v, m}, {m, v, k}, {m, n, v}, {k, m, v}, {v, m, n}};
    // Hue 1.0 gives i = 6 and f = 0, which row 0 turns into the same red as hue 0.
    const double* row = i >= 1 && i <= 5 ? table[i] : table[0];
    std::copy(row, row + 3, rgb);
}

} // namespace gxauto

// ---- NamedColors -----------------------------------------------------------------------------------------

HRESULT CreateNamedColorsObject(IApplication*, NamedColors** out) {
    // The application passed in is not used; the table comes from the host's current application.
    return CreateTableCollection<CNamedColorsObject>(CLSID_XApplication, AppGetTableEx(AppGetCurrentApp(), APP_TABLE_NAMEDCOLORS),
                                                     out);
}

STDMETHODIMP CNamedColorsObject::Add(BSTR Name, ZEMO_COLOR Color, NamedColor** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = nullptr;
    // A negative value has the top bit set and is refused, as in put_Color.
    if (Color < 0) return gxauto::Bare(E_INVALIDARG);
    if (!m_table) return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    const std::string name = Name ? gx::WideToAnsi(Name) : std::string();
    // The entry's data is a block holding one LONG. It belongs to the table once TableEntryNew
    // succeeds; on failure it is disposed here.
    auto* block = static_cast<LONG*>(DBAPINewEx(sizeof(LONG)));
    if (!block) return Err_Report_OutOfMemory(CLSID_XApplication, __LINE__, __FILE__);
    *block = Color;
    const TableEntry id = TableEntryNew(m_table, Name ? name.c_str() : nullptr, block, 0);
    if (!id) {
        DBAPIDisposeEx(block);
        // The host gives no reason for the refusal, so the text is chosen by whether the name is
        // empty.
        return gxauto::Said(Err_Report_DbapiFail(CLSID_XApplication, __LINE__, __FILE__),
                            name.empty() ? std::string("A named colour needs a name.")
                                         : "The application has a named colour \"" + name + "\" already.");
    }
    // An entry that already has a wrapper answers with that object; a new one is made only when
    // there is none or it does not offer the interface.
    if (IWrapperNotifySink* sink = TableEntryGetWrapper(m_table, id))
        if (SUCCEEDED(sink->QueryInterface(IID_NamedColor, reinterpret_cast<void**>(pVal)))) return S_OK;
    return CreateEntryObject(id, IID_NamedColor, reinterpret_cast<void**>(pVal));
}

// ---- NamedColor ------------------------------------------------------------------------------------------

LONG CNamedColorObject::Stored() const {
    // An entry without data reads as 0, which is black.
    const auto* data = static_cast<const LONG*>(Data());
    return data ? *data : 0;
}

// Swaps in a new block instead of writing into the old one, which is how it differs from PutHsv.
// An unchanged colour, or an entry without data, succeeds without touching the table.
HRESULT CNamedColorObject::Replace(LONG color) {
    TableStruct* table = Table();
    auto* old = static_cast<LONG*>(TableEntryGetData(table, m_id));
    if (!old || *old == color) return S_OK;
    auto* block = static_cast<LONG*>(DBAPINewEx(sizeof(LONG)));
    if (!block) return Err_Report_OutOfMemory(CLSID_XApplication, __LINE__, __FILE__);
    *block = color;
    TableEntrySetData(table, m_id, block);
    // Disposed only after the table points to the new block, so the entry never refers to freed
    // memory.
    DBAPIDisposeEx(old);
    return S_OK;
}

// The shift picks the byte: 0 for red, 8 for green, 16 for blue. An object without an entry id
// fails with a bare E_FAIL, one whose table is gone with the deleted-object error.
HRESULT CNamedColorObject::GetComponent(DOUBLE* out, int shift) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *out = 0.0;
    if (!m_id) return gxauto::Bare(E_FAIL);
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    *out = double((Stored() >> shift) & 0xFF) / 255.0;
    return S_OK;
}

HRESULT CNamedColorObject::PutComponent(DOUBLE value, int shift) {
    if (!m_id) return gxauto::Bare(E_FAIL);
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    // Clears the one byte and the bits above the 24 colour bits, then inserts the new byte: green
    // set to 1.0 on 0x336699 gives 0x33FF99.
    const LONG color = (Stored() & 0x00FFFFFF & ~(0xFF << shift)) | (ComponentByte(value) << shift);
    return Replace(color);
}

// The index follows the hsv array: 0 hue, 1 saturation, 2 brightness. Nothing is cached; the
// values are worked out from the stored bytes on each call.
HRESULT CNamedColorObject::GetHsv(DOUBLE* out, int which) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *out = 0.0;
    if (!m_id) return gxauto::Bare(E_FAIL);
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    const LONG c = Stored();
    double hsv[3];
    gxauto::RgbToHsv((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, hsv);
    *out = hsv[which];
    return S_OK;
}

// The new value goes into the entry's data in place.
HRESULT CNamedColorObject::PutHsv(DOUBLE value, int which) {
    if (!m_id) return gxauto::Bare(E_FAIL);
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    auto* data = static_cast<LONG*>(Data());
    if (!data) return S_OK;
    const LONG c = *data;
    double hsv[3], rgb[3];
    gxauto::RgbToHsv((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0, hsv);
    // Only one part is replaced and the other two come from the current colour. Saturation 0.5 on
    // pure red gives (1, 0.5, 0.5), stored as 0x7F7FFF. A new hue shows no effect on a grey, whose
    // saturation is 0, and brightness 0 stores black, which loses the old hue and saturation.
    hsv[which] = value;
    // Brings the caller's value into 0..1 as well, which HsvToRgb and Pack rely on.
    for (double& part : hsv)
        part = ColorUnit(part);
    gxauto::HsvToRgb(hsv, rgb);
    *data = Pack(rgb);
    return S_OK;
}

STDMETHODIMP CNamedColorObject::get_Color(ZEMO_COLOR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = 0;
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = Stored();
    return S_OK;
}

STDMETHODIMP CNamedColorObject::put_Color(ZEMO_COLOR value) {
    if (!m_id) return gxauto::Bare(E_FAIL);
    if (value < 0) return gxauto::Bare(E_INVALIDARG);
    if (!Table()) return Err_Report_ObjectDeleted(CLSID_XApplication, __LINE__, __FILE__);
    // Bits above the 24 colour bits are stored as given here; a later change of a component or of
    // hue, saturation or brightness drops them.
    return Replace(value);
}

STDMETHODIMP CNamedColorObject::get_Red(DOUBLE* pVal) {
    return GetComponent(pVal, 0);
}
STDMETHODIMP CNamedColorObject::put_Red(DOUBLE value) {
    return PutComponent(value, 0);
}
STDMETHODIMP CNamedColorObject::get_Green(DOUBLE* pVal) {
    return GetComponent(pVal, 8);
}
STDMETHODIMP CNamedColorObject::put_Green(DOUBLE value) {
    return PutComponent(value, 8);
}
STDMETHODIMP CNamedColorObject::get_Blue(DOUBLE* pVal) {
    return GetComponent(pVal, 16);
}
STDMETHODIMP CNamedColorObject::put_Blue(DOUBLE value) {
    return PutComponent(value, 16);
}
// Pure blue reads as 4/6, about 0.667, and pure red as 1.0 rather than 0.
STDMETHODIMP CNamedColorObject::get_Hue(DOUBLE* pVal) {
    return GetHsv(pVal, 0);
}
// Both 0 and 1 mean red; values outside that range are clamped, not wrapped around the circle.
STDMETHODIMP CNamedColorObject::put_Hue(DOUBLE value) {
    return PutHsv(value, 0);
}
STDMETHODIMP CNamedColorObject::get_Saturation(DOUBLE* pVal) {
    return GetHsv(pVal, 1);
}
STDMETHODIMP CNamedColorObject::put_Saturation(DOUBLE value) {
    return PutHsv(value, 1);
}
// Brightness is the largest of the three components, so pure red and white both read 1.0.
STDMETHODIMP CNamedColorObject::get_Brightness(DOUBLE* pVal) {
    return GetHsv(pVal, 2);
}
STDMETHODIMP CNamedColorObject::put_Brightness(DOUBLE value) {
    return PutHsv(value, 2);
}

STDMETHODIMP CNamedColorObject::Duplicate(BSTR Name, NamedColor** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_id) return gxauto::Bare(E_FAIL);
    CComPtr<IApplication> app;
    HRESULT hr = get_Application(&app);
    if (FAILED(hr)) return hr;
    CComPtr<NamedColors> colors;
    if (FAILED(hr = app->get_NamedColors(&colors))) return hr;
    // Going through the collection's Add gives the copy a data block of its own and the same name
    // checks, so a missing or already used name fails there with its message.
    return colors->Add(Name, Stored(), pVal);
}
