/*
 * Holds one shared set of standard dash patterns and the display names that go with them. The
 * patterns are fixed, while the names start out as built-in English words and are replaced by
 * InitLineTypeNames with what the drawing's own tables call them. The getters hand out references
 * and pointers into this shared storage, so a later InitLineTypeNames changes what earlier callers
 * see.
 */
#include "dbutil/linetype.h"

#include "dbutil/dbapiadd.h"

#include <windows.h>

#include <iterator>

namespace {

constexpr int kModuleStringSize = 128;

// Empty strings until InitLineTypeNames fills them.
char g_byBlockLineStyleName[kModuleStringSize];
char g_noBrushName[kModuleStringSize];
char g_solidBrushName[kModuleStringSize];

// These values index the array in StandardLineTypes, so both must keep the same order.
enum {
    kContinuous,
    kBorder,
    kCenter,
    kDashDot,
    kDashed,
    kDivide,
    kDot,
    kHidden,
    kPhantom,
    kDash3Dot,
};

// Built on first use and destroyed at exit, so no other static object can see them unbuilt.
CLineType* StandardLineTypes() {
    // Positive values are dashes, negative ones gaps and zeros dots: this one is two dashes and a
    // dot, each followed by a gap of 0.25.
    static const double kBorderDashes[] = {0.5, -0.25, 0.5, -0.25, 0.0, -0.25};
    static const double kCenterDashes[] = {1.25, -0.25, 0.25, -0.25};
    static const double kDashDotDashes[] = {0.5, -0.25, 0.0, -0.25};
    static const double kDashedDashes[] = {0.5, -0.25};
    static const double kDivideDashes[] = {0.5, -0.25, 0.0, -0.25, 0.0, -0.25};
    static const double kDotDashes[] = {0.0, -0.25};
    static const double kHiddenDashes[] = {0.25, -0.125};
    static const double kPhantomDashes[] = {1.25, -0.25, 0.25, -0.25, 0.25, -0.25};
    static const double kDash3DotDashes[] = {0.5, -0.25, 0.0, -0.25, 0.0, -0.25, 0.0, -0.25};
#define GX_LINETYPE(dashes, name) CLineType(static_cast<int>(std::size(dashes)), dashes, name)
    static CLineType types[kStandardLineTypeCount] = {
        CLineType(0, nullptr, "CONTINUOUS"),    GX_LINETYPE(kBorderDashes, "BORDER"),
        GX_LINETYPE(kCenterDashes, "CENTER"),   GX_LINETYPE(kDashDotDashes, "DASHDOT"),
        GX_LINETYPE(kDashedDashes, "DASHED"),   GX_LINETYPE(kDivideDashes, "DIVIDE"),
        GX_LINETYPE(kDotDashes, "DOT"),         GX_LINETYPE(kHiddenDashes, "HIDDEN"),
        GX_LINETYPE(kPhantomDashes, "PHANTOM"), GX_LINETYPE(kDash3DotDashes, "DASH3DOT"),
    };
#undef GX_LINETYPE
    return types;
}

} // namespace

CLineType::CLineType(int count, const double* dashes, const char* name) {
    // A continuous type stays without dashes even if some are passed; a null array or a count of
    // zero also leaves the pattern empty.
    if (lstrcmpA(name, "CONTINUOUS") != 0 && dashes && count > 0) {
        m_dashes.SetSize(count);
        for (int i = 0; i < count; ++i)
            m_dashes[i] = dashes[i];
    }
    // Cuts a name that is too long to kNameSize - 1 characters and ends it with a null.
    lstrcpynA(m_name, name ? name : "", kNameSize);
}

CLineType& GetStandardLineType(int index) {
    // The index comes from the caller, so it is checked here; the named getters below use
    // constants and go straight to the array.
    if (index < 0 || index >= kStandardLineTypeCount) AfxThrowInvalidArgException();
    return StandardLineTypes()[index];
}

CLineType& GetLineTypeContinuous() {
    return StandardLineTypes()[kContinuous];
}
CLineType& GetLineTypeBorder() {
    return StandardLineTypes()[kBorder];
}
CLineType& GetLineTypeCenter() {
    return StandardLineTypes()[kCenter];
}
CLineType& GetLineTypeDashDot() {
    return StandardLineTypes()[kDashDot];
}
CLineType& GetLineTypeDashed() {
    return StandardLineTypes()[kDashed];
}
CLineType& GetLineTypeDivide() {
    return StandardLineTypes()[kDivide];
}
CLineType& GetLineTypeDot() {
    return StandardLineTypes()[kDot];
}
CLineType& GetLineTypeHidden() {
    return StandardLineTypes()[kHidden];
}

void InitLineTypeNames(DrawingStruct* drawing) {
    DBAPILoadString(HOST_STRING_BYBLOCK_LINESTYLE, g_byBlockLineStyleName, kModuleStringSize);
    // The by-block name needs no drawing and is already loaded at this point.
    if (!drawing) return;

    if (TableStruct* brushes = DrawingGetTableEx(drawing, DRAWING_TABLE_BRUSHSTYLES)) {
        BrushStyleGetName(brushes, 0, g_noBrushName, kModuleStringSize);
        BrushStyleGetName(brushes, 1, g_solidBrushName, kModuleStringSize);
    }

    TableStruct* lineStyles = DrawingGetTableEx(drawing, DRAWING_TABLE_LINESTYLES);
    if (!lineStyles) return;
    CLineType* types = StandardLineTypes();
    for (int i = 0; i < kStandardLineTypeCount; ++i) {
        CLineType& type = types[i];
        double scale = 0.0;
        LONG id = FindLineStyleByPattern(lineStyles, type.GetDashCount(), type.GetDashes(), &scale);
        // Only a style of the same size lends its name. A table style of 1.0, -0.5 matches DASHED
        // with factor 0.5, so DASHED keeps the name it had.
        if (id != 0 && scale == 1.0)
            LineStyleGetName(lineStyles, id, type.NameBuffer(), CLineType::kNameSize);
    }
}

const char* GetByBlockLineStyleName() {
    return g_byBlockLineStyleName;
}

const char* GetNoBrushName() {
    return g_noBrushName;
}

const char* GetSolidBrushName() {
    return g_solidBrushName;
}
