// PageSetup: the members over the object's CPageLayout. Interface units: printer sizes in
// millimetres, margins in centimetres, sheet lengths in drawing units times the scale factor.
#include "pagesetup.h"

#include "application.h"

#include <cmath>

namespace {

// The Drawing's family is the source of these errors.
const GUID& kPageSetupSource = CLSID_XDrawing;

// Upper limit for a count put through Columns or Rows. The automatic recompute in PutMargin works
// with its own limit of 10 each way.
constexpr int kMaxTiles = 99;
// Times ten this is 32000 tenths of a millimetre, which still fits the signed 16-bit paper fields
// of a DEVMODE.
constexpr double kMaxPaper = 3200; // millimetres

// The line reported is the one inside this helper, so it is the same for each put that refuses a
// value. Unexpected works alike.
HRESULT InvalidArg() {
    return Err_Report_InvalidArg(kPageSetupSource, __LINE__, __FILE__);
}

HRESULT Unexpected() {
    return Err_Report_Unexpected(kPageSetupSource, __LINE__, __FILE__);
}

} // namespace

// Without an application the call fails before m_layout exists, and from then on the getters and
// puts answer Unexpected. Without a drawing the layout keeps the defaults of CPageLayout, for
// example a paper width of 2159, read as 215.9 mm. m_drawing must be set before HostDrawing is
// called, since that reads it.
HRESULT CPageSetupObject::Init(IDrawing* drawing, CApplicationObject* application) {
    m_application = application ? application : GetApplicationObject(TRUE);
    if (!m_application) return Err_Report_DbapiFail(kPageSetupSource, __LINE__, __FILE__);
    m_drawing = drawing;
    m_layout = std::make_unique<CPageLayout>();
    if (m_drawing) m_layout->LoadFromDrawing(HostDrawing());
    return S_OK;
}

// Asks the Drawing for its handle on each call and keeps no pointer, so nothing here goes stale
// when the Drawing is detached by ClearDrawing.
DrawingStruct* CPageSetupObject::HostDrawing() const {
    LONG handle = 0;
    if (!m_drawing || FAILED(m_drawing->get__Handle(&handle))) return nullptr;
    return static_cast<DrawingStruct*>(I4ToHostHandle(handle));
}

// Last step of each put that changes the layout. The layout has already changed by then, so an
// Unexpected from here does not undo the new value in m_layout.
HRESULT CPageSetupObject::Apply() {
    if (!m_drawing) return Unexpected();
    IHostDrawing* host = nullptr;
    if (SUCCEEDED(m_drawing->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(&host))) && host) {
        // Zeroed first, so a field that FillPageSetupStruct leaves alone reaches the host as zero
        // and not as stack contents.
        PageSetupStruct record{};
        m_layout->FillPageSetupStruct(&record);
        host->SetPageSetup(&record);
        // Gives back the reference that QueryInterface added; the record is a local and lives
        // until the block ends.
        host->Release();
        // The host's record holds no margins: the drawing keeps them, or they would be lost.
        m_layout->StoreMargins(HostDrawing());
        return S_OK;
    }
    // Reached when the Drawing does not offer IHostDrawing. This road carries the margins too, so
    // no separate StoreMargins is needed.
    m_layout->StoreToDrawing(HostDrawing());
    return S_OK;
}

// The result is positive in each case, which lets the sheet puts divide by it without a test of
// their own.
double CPageSetupObject::GetScaleFactor() const {
    return m_layout ? m_layout->ScaleFactor() : 1;
}

// A getter: InvalidPointer for a null out, Unexpected without a layout, else the value.
template <class T, class F>
HRESULT CPageSetupObject::Read(T* out, F value) const {
    // Must come first, because the next statement writes through the pointer.
    if (!out) return Err_Report_InvalidPointer(kPageSetupSource, __LINE__, __FILE__);
    *out = T{};
    // The caller's variable is already zero here, so a failed read does not leave an old value in
    // it.
    if (!m_layout) return Unexpected();
    *out = static_cast<T>(value(*m_layout));
    return S_OK;
}

// Serves both Drawing and Parent, as the parent of a page setup is its Drawing.
HRESULT CPageSetupObject::GetDrawing(IDrawing** out) const {
    if (!out) return Err_Report_InvalidPointer(kPageSetupSource, __LINE__, __FILE__);
    *out = nullptr;
    if (!m_drawing) return Unexpected();
    // The object holds its Drawing uncounted, so the reference handed to the caller has to be
    // added here; the caller releases it.
    m_drawing->AddRef();
    *out = m_drawing;
    return S_OK;
}

STDMETHODIMP CPageSetupObject::get_Application(IApplication** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(kPageSetupSource, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_application) return Unexpected();
    // QueryInterface adds the caller's reference; m_application itself is not counted.
    return static_cast<IApplication*>(m_application)->QueryInterface(IID_IApplication,
                                                                     reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CPageSetupObject::get_Drawing(IDrawing** pVal) {
    return GetDrawing(pVal);
}

STDMETHODIMP CPageSetupObject::get_Parent(IDrawing** pVal) {
    return GetDrawing(pVal);
}

// ---- margins ------------------------------------------------------------------------------------

HRESULT CPageSetupObject::GetMargin(double CPageLayout::*margin, DOUBLE* out) const {
    // Millimetres to centimetres: a stored 25.4 reads as 2.54.
    return Read(out, [margin](const CPageLayout& l) { return l.*margin / 10; });
}

// Centimetres to millimetres: 2.54 is stored as 25.4. Zero is a valid margin. A margin changes the
// printable part of the page, so the columns and rows are recomputed before the layout is written
// back.
HRESULT CPageSetupObject::PutMargin(double CPageLayout::*margin, DOUBLE value) {
    if (!m_layout) return Unexpected();
    // The finite test is needed beside the sign test: NaN < 0 is false, so NaN would otherwise be
    // stored.
    if (!std::isfinite(value) || value < 0) return InvalidArg();
    m_layout.get()->*margin = value * 10;
    m_layout->RecomputeTiles(10, 10);
    return Apply();
}

// The margin members differ just in the field they name; units, checks and write-back sit in
// GetMargin and PutMargin.
STDMETHODIMP CPageSetupObject::get_BottomMargin(DOUBLE* pVal) {
    return GetMargin(&CPageLayout::bottomMargin, pVal);
}
STDMETHODIMP CPageSetupObject::put_BottomMargin(DOUBLE value) {
    return PutMargin(&CPageLayout::bottomMargin, value);
}
STDMETHODIMP CPageSetupObject::get_LeftMargin(DOUBLE* pVal) {
    return GetMargin(&CPageLayout::leftMargin, pVal);
}
STDMETHODIMP CPageSetupObject::put_LeftMargin(DOUBLE value) {
    return PutMargin(&CPageLayout::leftMargin, value);
}
STDMETHODIMP CPageSetupObject::get_RightMargin(DOUBLE* pVal) {
    return GetMargin(&CPageLayout::rightMargin, pVal);
}
STDMETHODIMP CPageSetupObject::put_RightMargin(DOUBLE value) {
    return PutMargin(&CPageLayout::rightMargin, value);
}
STDMETHODIMP CPageSetupObject::get_TopMargin(DOUBLE* pVal) {
    return GetMargin(&CPageLayout::topMargin, pVal);
}
STDMETHODIMP CPageSetupObject::put_TopMargin(DOUBLE value) {
    return PutMargin(&CPageLayout::topMargin, value);
}

// ---- columns and rows ---------------------------------------------------------------------------

HRESULT CPageSetupObject::PutTiles(int CPageLayout::*count, SHORT value) {
    if (!m_layout) return Unexpected();
    // Checked before the field is touched, so a refused count leaves the layout as it was. 1 and
    // 99 are both accepted.
    if (value < 1 || value > kMaxTiles) return InvalidArg();
    m_layout.get()->*count = value;
    // Here the count is given and the sheet follows from it, the reverse of PutMargin, which has
    // the count recomputed.
    m_layout->SheetFromTiles();
    return Apply();
}

STDMETHODIMP CPageSetupObject::get_Columns(SHORT* pVal) {
    return Read(pVal, [](const CPageLayout& l) { return l.columns; });
}
STDMETHODIMP CPageSetupObject::put_Columns(SHORT value) {
    return PutTiles(&CPageLayout::columns, value);
}
STDMETHODIMP CPageSetupObject::get_Rows(SHORT* pVal) {
    return Read(pVal, [](const CPageLayout& l) { return l.rows; });
}
STDMETHODIMP CPageSetupObject::put_Rows(SHORT value) {
    return PutTiles(&CPageLayout::rows, value);
}

// ---- the printer paper --------------------------------------------------------------------------

HRESULT CPageSetupObject::PutPaperSize(bool width, DOUBLE value) {
    if (!m_layout) return Unexpected();
    if (!std::isfinite(value) || value < 0 || value > kMaxPaper) return InvalidArg();
    // The cast cuts off and does not round: 210.57 mm gives 2105.7 and is kept as 2105 tenths.
    const LONG tenths = static_cast<LONG>(value * 10);
    // Catches what the range test lets through but the cast turns into nothing: 0 itself, or 0.05
    // mm, which becomes 0 tenths.
    if (tenths < 1) return InvalidArg();
    CPageLayout& l = *m_layout;
    // One side is replaced and the other passed back as it stands, both in tenths of a millimetre.
    l.SetPaperSize(width ? tenths : l.paperWidth, width ? l.paperHeight : tenths, 1);
    return Apply();
}

STDMETHODIMP CPageSetupObject::get_PrinterHeight(DOUBLE* pVal) {
    // The divisor is a double on purpose of precision: 2794 / 10.0 is 279.4, while an integer
    // division would give 279.
    return Read(pVal, [](const CPageLayout& l) { return l.paperHeight / 10.0; });
}
STDMETHODIMP CPageSetupObject::put_PrinterHeight(DOUBLE value) {
    return PutPaperSize(false, value);
}
STDMETHODIMP CPageSetupObject::get_PrinterWidth(DOUBLE* pVal) {
    return Read(pVal, [](const CPageLayout& l) { return l.paperWidth / 10.0; });
}
STDMETHODIMP CPageSetupObject::put_PrinterWidth(DOUBLE value) {
    return PutPaperSize(true, value);
}

STDMETHODIMP CPageSetupObject::get_PrinterOrientation(ZemoOrientation* pVal) {
    // Any nonzero flag reads as landscape.
    return Read(pVal, [](const CPageLayout& l) { return l.landscape ? zemoLandscape : zemoPortrait; });
}
STDMETHODIMP CPageSetupObject::put_PrinterOrientation(ZemoOrientation value) {
    if (!m_layout) return Unexpected();
    m_layout->SetOrientation(value, 1);
    return Apply();
}

// Reports that the member is not provided; the argument is ignored and the layout stays unchanged.
STDMETHODIMP CPageSetupObject::put_PrinterSize(BSTR) {
    return gxauto::NotProvided(kPageSetupSource);
}
STDMETHODIMP CPageSetupObject::FitOnOnePage(DOUBLE, DOUBLE) {
    return gxauto::NotProvided(kPageSetupSource);
}
STDMETHODIMP CPageSetupObject::GetPrinterSizes(VARIANT* Sizes) {
    // A null pointer is reported as such, ahead of the not-provided answer.
    if (!Sizes) return Err_Report_InvalidPointer(kPageSetupSource, __LINE__, __FILE__);
    return gxauto::NotProvided(kPageSetupSource);
}

// ---- the sheet ----------------------------------------------------------------------------------

STDMETHODIMP CPageSetupObject::get_SheetHeight(DOUBLE* pVal) {
    // With a scale of 50 and a unit factor of 1, a stored height of 10 reads as 500.
    return Read(pVal, [](const CPageLayout& l) { return l.sheetHeight * l.ScaleFactor(); });
}
STDMETHODIMP CPageSetupObject::put_SheetHeight(DOUBLE value) {
    if (!m_layout) return Unexpected();
    if (!std::isfinite(value)) return InvalidArg();
    // Undoes the getter's factor: at a factor of 50, a put of 500 stores 10. The width is passed
    // on in drawing units, so it must not be divided.
    m_layout->SetSheetSize(m_layout->sheetWidth, value / GetScaleFactor(), 1);
    return Apply();
}
STDMETHODIMP CPageSetupObject::get_SheetWidth(DOUBLE* pVal) {
    return Read(pVal, [](const CPageLayout& l) { return l.sheetWidth * l.ScaleFactor(); });
}
STDMETHODIMP CPageSetupObject::put_SheetWidth(DOUBLE value) {
    if (!m_layout) return Unexpected();
    if (!std::isfinite(value)) return InvalidArg();
    m_layout->SetSheetSize(value / GetScaleFactor(), m_layout->sheetHeight, 1);
    return Apply();
}

STDMETHODIMP CPageSetupObject::get_SheetOrientation(ZemoOrientation* pVal) {
    // Derived from the two sides, not from the printer's landscape flag. A square sheet, say 10 x
    // 10, counts as portrait.
    return Read(pVal, [](const CPageLayout& l) {
        return l.sheetHeight < l.sheetWidth ? zemoLandscape : zemoPortrait;
    });
}
STDMETHODIMP CPageSetupObject::put_SheetOrientation(ZemoOrientation value) {
    if (!m_layout) return Unexpected();
    m_layout->SetSheetOrientation(value, 1);
    return Apply();
}

// ---- the scale ----------------------------------------------------------------------------------

STDMETHODIMP CPageSetupObject::get_Scale(DOUBLE* pVal) {
    // The drawing scale alone; the sheet members also include the unit factor.
    return Read(pVal, [](const CPageLayout& l) { return l.scale; });
}

// A number, or a scale text the drawing evaluates. The sheet keeps its size on paper; the layout's
// scale text stays as it was.
STDMETHODIMP CPageSetupObject::put_Scale(VARIANT* value) {
    if (!m_layout) return Unexpected();
    if (!value) return InvalidArg();
    VARIANT v;
    // VariantCopyInd clears its target first, so v has to be a valid empty variant.
    VariantInit(&v);
    // Follows a by-reference variant to its value, so the switch sees plain types. v is a copy
    // that each later way out must clear.
    HRESULT hr = VariantCopyInd(&v, value);
    if (FAILED(hr)) return hr;
    double scale = 0;
    switch (v.vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        // Converts in place, which VariantChangeType allows, so all these number types end up in
        // dblVal.
        hr = VariantChangeType(&v, &v, 0, VT_R8);
        if (FAILED(hr)) {
            VariantClear(&v);
            return hr;
        }
        scale = v.dblVal;
        break;
    case VT_R8:
        scale = v.dblVal;
        break;
    case VT_BSTR: {
        // A text can be evaluated only against a drawing; numbers need none at this point.
        if (!m_drawing) {
            VariantClear(&v);
            return InvalidArg();
        }
        // The converted text is a local of this case and is done with before v, which owns the
        // string, is cleared.
        const gxauto::AnsiText text(v.bstrVal);
        scale = DrawingGetScaleValue(HostDrawing(), text.c_str());
        break;
    }
    default:
        VariantClear(&v);
        return Err_Report_WrongVariantType(kPageSetupSource, __LINE__, __FILE__);
    }
    VariantClear(&v);
    // One test for numbers and evaluated texts alike; zero and negative scales are refused.
    if (!std::isfinite(scale) || scale <= 0) return InvalidArg();
    // An unchanged scale is a success without a write to the drawing, so it also succeeds when the
    // Drawing is gone.
    if (scale == m_layout->scale) return S_OK;
    m_layout->SetScale(m_layout->scale, scale);
    return Apply();
}
