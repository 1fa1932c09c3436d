/*
 * Describes a brush, with optional hatch lines or a bitmap, and puts it on host graphics. ApplyTo
 * asks FindOrCreateStyle for the matching entry in the drawing's brush style table and then writes
 * colour, winding, scale and angle to the graphic. A missing style is made from the hatch lines,
 * the bitmap in memory or the bitmap file, tried in that order. Without a style the graphic keeps
 * the brush it had.
 */
#include "model/fillergr.h"

#include "dbutil/dbapiadd.h"
#include "dbutil/linetype.h"
#include "filtererror.h"

#include <cmath>
#include <cstring>
#include <vector>

// ---- hatch lines --------------------------------------------------------------------------------

CFillerGr::CHatchPattern::CHatchPattern(double angle, double originX, double originY, double shift,
                                        double spacing)
    : m_angle(angle), m_originX(originX), m_originY(originY), m_shift(shift), m_spacing(spacing) {}

// The fields are listed by hand here and in operator=, so a new field has to be added to both.
CFillerGr::CHatchPattern::CHatchPattern(const CHatchPattern& other)
    : m_angle(other.m_angle), m_originX(other.m_originX), m_originY(other.m_originY), m_shift(other.m_shift),
      m_spacing(other.m_spacing) {
    m_dashes.Copy(other.m_dashes);
}

CFillerGr::CHatchPattern& CFillerGr::CHatchPattern::operator=(const CHatchPattern& other) {
    if (&other == this) return *this;
    m_angle = other.m_angle;
    m_originX = other.m_originX;
    m_originY = other.m_originY;
    m_shift = other.m_shift;
    m_spacing = other.m_spacing;
    m_dashes.Copy(other.m_dashes);
    return *this;
}

// A line without dashes counts as one dash, to match the single value GetDashes returns for it.
// BrushPatternNew receives both, so the two must stay in step.
int CFillerGr::CHatchPattern::GetDashCount() const {
    return m_dashes.IsEmpty() ? 1 : static_cast<int>(m_dashes.GetSize());
}

// Points into m_dashes, or at the static value when that is empty, so the pointer is good only
// until the dashes change.
const double* CFillerGr::CHatchPattern::GetDashes() const {
    static const double solid = 1.0;
    return m_dashes.IsEmpty() ? &solid : m_dashes.GetData();
}

// ---- the brush ----------------------------------------------------------------------------------

CFillerGr::CFillerGr(const char* name, int colour, int winding)
    : m_name(name ? name : ""), m_color(colour), m_winding(winding) {}

// The default constructor runs first, so that operator= finds initialised fields and an empty
// bitmap to replace.
CFillerGr::CFillerGr(const CFillerGr& other) : CFillerGr() {
    *this = other;
}

CFillerGr& CFillerGr::operator=(const CFillerGr& other) {
    if (&other == this) return *this;
    m_name = other.m_name;
    m_color = other.m_color;
    m_backgroundColor = other.m_backgroundColor;
    m_scale = other.m_scale;
    m_angle = other.m_angle;
    m_winding = other.m_winding;
    m_hatches.RemoveAll();
    for (INT_PTR i = 0; i < other.m_hatches.GetSize(); ++i)
        m_hatches.Add(other.m_hatches[i]);
    m_bitmapFileName = other.m_bitmapFileName;

    // The bitmap is copied by description and bits into a new GDI bitmap of this brush.
    if (m_bitmap.GetSafeHandle()) {
        m_bitmap.DeleteObject();
        m_bitmap.Detach();
    }
    BITMAP bm{};
    if (other.m_bitmap.GetSafeHandle() && other.m_bitmap.GetObject(sizeof(bm), &bm) == sizeof(bm)) {
        // With no bits given, CreateBitmapIndirect only makes a bitmap of the same format; the
        // contents are copied in below.
        bm.bmBits = nullptr;
        if (m_bitmap.CreateBitmapIndirect(&bm)) {
            // The size is rows times bytes per row: a monochrome bitmap of 8 by 8 has 2 bytes per
            // row, which gives 16.
            const DWORD size = static_cast<DWORD>(bm.bmHeight) * static_cast<DWORD>(bm.bmWidthBytes);
            if (size != 0) {
                std::vector<BYTE> bits(size);
                if (other.m_bitmap.GetBitmapBits(size, bits.data()) == size)
                    m_bitmap.SetBitmapBits(size, bits.data());
            }
        }
    }
    return *this;
}

CFillerGr::~CFillerGr() = default;

BOOL CFillerGr::HasBitmap() const {
    return !m_bitmapFileName.IsEmpty() || m_bitmap.GetSafeHandle() != nullptr;
}

// A file name takes precedence: once one is set the answer is FALSE, even if a bitmap is held in
// memory too.
BOOL CFillerGr::IsMonochromeBitmap() const {
    if (!m_bitmapFileName.IsEmpty() || !m_bitmap.GetSafeHandle()) return FALSE;
    BITMAP bm{};
    return m_bitmap.GetObject(sizeof(bm), &bm) == sizeof(bm) && bm.bmBitsPixel == 1;
}

BOOL CFillerGr::IsNoBrush() const {
    return m_name.IsEmpty() || std::strcmp(m_name, GetNoBrushName()) == 0;
}

// The colour of a monochrome bitmap is worked into the style's bitmap, so the same name in two
// colours needs two styles. Name Dots with colour 0x000000FF becomes Dots(ff0000), since red is
// the low byte. That text lives in a static string which the next such call overwrites, so it has
// to be used or copied before then.
LPCSTR CFillerGr::GetStyleName() const {
    if (!IsMonochromeBitmap()) return m_name;
    static CString styleName;
    const DWORD rgb = static_cast<DWORD>(m_color);
    styleName.Format("%s(%02x%02x%02x)", static_cast<LPCSTR>(m_name), GetRValue(rgb), GetGValue(rgb),
                     GetBValue(rgb));
    return styleName;
}

// Moves the origin half a spacing from the given point; the angle is in radians. Angle 0, spacing
// 2 and point (10, 5) give the origin (11, 5).
void CFillerGr::AddHatchLine(double angle, double spacing, double x, double y) {
    AddHatchPattern(CHatchPattern(angle, x + std::cos(angle) * spacing / 2, y - std::sin(angle) * spacing / 2, 0.0,
                                  spacing));
}

// Looks for the plain name first and then, for a bitmap brush, for the name with its colour. A
// style found is used as it stands, without comparing its contents. Returns 0 when no style can be
// had from a file or there is nothing to make one from; failures on the hatch and in-memory paths
// throw instead.
LONG CFillerGr::FindOrCreateStyle(TableStruct* table) const {
    LONG id = BrushStyleGetID(table, m_name);
    if (id == 0 && HasBitmap()) id = BrushStyleGetID(table, GetStyleName());
    if (id != 0) return id;

    if (!m_hatches.IsEmpty()) {
        id = BrushStyleNew(table, m_name, BRUSH_KIND_HATCH);
        if (id == 0) throw new CExceptionKvw(FILTER_ERR_MEMORY);
        for (INT_PTR i = m_hatches.GetSize(); i-- > 0;) {
            const CHatchPattern& line = m_hatches[i];
            BrushPatternStruct* pattern =
                BrushPatternNew(line.GetAngle(), line.GetOriginX(), line.GetOriginY(), line.GetShift(),
                                line.GetSpacing(), line.GetDashCount(), line.GetDashes());
            if (!pattern) throw new CExceptionKvw(FILTER_ERR_MEMORY);
            BrushStyleAddPattern(table, id, pattern);
        }
        return id;
    }

    // Same precedence as in IsMonochromeBitmap: the bitmap in memory is used only when no file is
    // named.
    if (m_bitmap.GetSafeHandle() && m_bitmapFileName.IsEmpty()) {
        id = BrushStyleNew(table, GetStyleName(), BRUSH_KIND_BITMAP);
        if (id == 0) throw new CExceptionKvw(FILTER_ERR_MEMORY);
        // The marker for no background is not a colour, so 0 takes its place in the conversion.
        // ApplyTo still gives the graphic the marker itself.
        const COLORREF background = m_backgroundColor == HOST_COLOR_NO_BACKGROUND ? 0 : m_backgroundColor;
        void* block = BitmapToDib(static_cast<HBITMAP>(m_bitmap.GetSafeHandle()),
                                  static_cast<COLORREF>(m_color), background);
        if (!block) throw new CExceptionKvw(FILTER_ERR_MEMORY);
        BrushStyleSetBitmapData(table, id, block);
        return id;
    }

    if (!m_bitmapFileName.IsEmpty()) {
        // A file that cannot be found or read leaves the graphic's brush as it is: the block is read
        // before the style is made, so no empty style is left behind either.
        CFileStatus status;
        if (!CFile::GetStatus(m_bitmapFileName, status)) return 0;
        // GetStatus has filled in the full path, so a relative name is already resolved for the
        // read.
        void* block = CreateMemBlockFromFileBMP(status.m_szFullName);
        if (!block) return 0;
        id = BrushStyleNew(table, GetStyleName(), BRUSH_KIND_BITMAP);
        auto* record = id != 0 ? static_cast<BrushStyleData*>(TableEntryGetData(table, id)) : nullptr;
        if (!record) {
            // No style refers to the block yet, so it has to be freed here.
            DBAPIDisposeEx(block);
            return 0;
        }
        record->bitmap = block;
        return id;
    }
    return 0;
}

void CFillerGr::ApplyTo(GraphicStruct* graphic, DrawingStruct* drawing) const {
    if (IsNoBrush()) return;
    TableStruct* table = DrawingGetTableEx(drawing, DRAWING_TABLE_BRUSHSTYLES);
    if (!table) return;
    const LONG id = FindOrCreateStyle(table);
    // Leaves before the first setter, so the graphic gets either the whole brush or none of it.
    if (id == 0) return;

    GraphicSetBrushStyle(graphic, id);
    GraphicSetBrushColor(graphic, m_color);
    GraphicSetBrushWinding(graphic, m_winding);
    // A bitmap at its own size is given scale 0.
    GraphicSetBrushScale(graphic, HasBitmap() && m_scale == 1.0 ? 0.0 : m_scale);
    GraphicSetBrushAngle(graphic, m_angle);
    GraphicSetBrushBackgroundColor(graphic, m_backgroundColor);
}
