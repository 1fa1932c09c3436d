#include "model/propertygr.h"

#include "dbutil/dbapiadd.h"
#include "dbutil/hostnumeric.h"
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "model/layergr.h"

#include <algorithm>
#include <cmath>

namespace {

// The name of the host's invisible line style (compared case-sensitively).
constexpr const char* kInvisibleLineStyle = "$INVISIBLE";

// Table names may carry a leading 0x02 marker, which is not part of the name.
const char* SkipNameMarker(const char* name) {
    return name[0] == '\x02' ? name + 1 : name;
}

} // namespace

CPropertyGr::CPropertyGr()
    : CPropertyGr(HOST_COLOR_BYLAYER, GetLineTypeContinuous().GetName(), 0.0, "0", 2, 1, 0, 0, 0) {}

CPropertyGr::CPropertyGr(int colour, const char* lineStyle, double width, const char* layer, int scaleSystem,
                         int visible, int, int, int flag400)
    : m_color(colour), m_penWidth(width), m_scaleSystem(scaleSystem), m_visible(visible), m_flag400(flag400) {
    SetLineStyleName(lineStyle);
    SetLayerName(layer);
}

CPropertyGr::CPropertyGr(const CPropertyGr& other)
    : m_color(other.m_color), m_lineStyleName(other.m_lineStyleName), m_dashScale(other.m_dashScale),
      m_penWidth(other.m_penWidth), m_scaleSystem(other.m_scaleSystem), m_layerName(other.m_layerName),
      m_visible(other.m_visible), m_infoString(other.m_infoString), m_matrix(other.m_matrix),
      m_flag400(other.m_flag400), m_widthValid(other.m_widthValid), m_sourceGraphic(other.m_sourceGraphic),
      m_hyperlink(other.m_hyperlink) {
    SetDashes(other.m_dashes.get(), other.m_dashCount, other.m_dashScale);
}

CPropertyGr& CPropertyGr::operator=(const CPropertyGr& other) {
    if (&other == this) return *this;
    m_color = other.m_color;
    m_lineStyleName = other.m_lineStyleName;
    SetDashes(other.m_dashes.get(), other.m_dashCount, other.m_dashScale);
    m_penWidth = other.m_penWidth;
    m_scaleSystem = other.m_scaleSystem;
    m_layerName = other.m_layerName;
    m_visible = other.m_visible;
    m_infoString = other.m_infoString;
    m_matrix = other.m_matrix;
    m_flag400 = other.m_flag400;
    m_widthValid = other.m_widthValid;
    m_sourceGraphic = other.m_sourceGraphic;
    m_hyperlink = other.m_hyperlink;
    return *this;
}

CPropertyGr::~CPropertyGr() = default;

void CPropertyGr::SetLineStyleName(const char* name) {
    m_lineStyleName = name ? SkipNameMarker(name) : "";
}

void CPropertyGr::SetLayerName(const char* name) {
    m_layerName = name ? SkipNameMarker(name) : "";
}

void CPropertyGr::SetDashes(const double* values, int count, double scale) {
    std::unique_ptr<double[]> dashes;
    if (count > 0 && values) {
        dashes.reset(new double[count]);
        std::copy(values, values + count, dashes.get());
    } else {
        count = 0;
    }
    m_dashes = std::move(dashes);
    m_dashCount = count;
    m_dashScale = scale;
}

LONG CPropertyGr::DashedLineStyle(TableStruct* lineStyles) {
    double factor = 1.0;
    if (LONG id = FindLineStyleByPattern(lineStyles, m_dashCount, m_dashes.get(), &factor)) {
        // The style draws the dashes at `factor`; the pen scale still applies on top of it, so the same
        // pen comes out the same whether its style was found or made.
        m_dashScale *= factor;
        return id;
    }
    if (m_dashCount != 0 && !DoublesEqual(m_dashScale, 1.0)) {
        for (int i = 0; i < m_dashCount; ++i)
            m_dashes[i] *= m_dashScale;
        m_dashScale = 1.0;
    }
    return CreateLineStyle(lineStyles, 0, 1, m_dashCount, m_dashes.get(), m_lineStyleName);
}

void CPropertyGr::ApplyTo(GraphicStruct* graphic, DrawingStruct* drawing) {
    GraphicSetPenColor(graphic, m_color);
    TableStruct* lineStyles = LineStyleGetHandle(drawing);
    if (m_dashCount > 0) {
        GraphicSetPenStyle(graphic, DashedLineStyle(lineStyles));
    } else if (!m_lineStyleName.IsEmpty()) {
        GraphicSetPenStyle(graphic, m_lineStyleName == kInvisibleLineStyle
                                        ? LineStyleInvisible(lineStyles, 0)
                                        : LineStyleGetID(lineStyles, m_lineStyleName));
    }
    GraphicSetPenWidth(graphic, m_penWidth);
    GraphicSetPenScale(graphic, m_dashScale);
    GraphicSetScaleSystem(graphic, GetScaleSystem());

    DWORD flags = GraphicRecFlags(graphic);
    flags = m_visible ? flags | GRAPHIC_FLAG_VISIBLE : flags & ~DWORD{GRAPHIC_FLAG_VISIBLE};
    flags = m_flag400 ? flags | GRAPHIC_FLAG_PROPERTY : flags & ~DWORD{GRAPHIC_FLAG_PROPERTY};
    GraphicRecSetFlags(graphic, flags);

    if (!m_layerName.IsEmpty()) {
        TableEntry layer = LayerGetID(drawing, m_layerName);
        if (layer == 0) {
            CLayer3D(*this).CreateGraphic(nullptr, nullptr, drawing);
            layer = LayerGetID(drawing, m_layerName);
            if (layer == 0) throw new CExceptionKvw(FILTER_ERR_API);
        }
        GraphicSetLayer(graphic, layer);
    }
    if (!m_infoString.IsEmpty()) GraphicSetInfoString(graphic, m_infoString, 0);
    if (!m_hyperlink.IsEmpty()) GraphicSetHyperlink(graphic, m_hyperlink);
}

void CBrushedPropertyGr::ApplyTo(GraphicStruct* graphic, DrawingStruct* drawing) {
    CPropertyGr::ApplyTo(graphic, drawing);
    m_brush.ApplyTo(graphic, drawing);
}

BOOL CPropertyGr::HasWidth() const {
    return m_widthValid != 0 && std::fabs(m_penWidth) > kNearZero;
}

CBrushedPropertyGr::CBrushedPropertyGr(const CPropertyGr& pen, const char* brush, int brushColour,
                                       int winding)
    : CPropertyGr(pen), m_brush(brush, brushColour, winding) {}

CBrushedPropertyGr FilterDefaultProperties() {
    return CBrushedPropertyGr(CPropertyGr(HOST_COLOR_BYLAYER, "", 0.0, "0", 2, 1), "", HOST_COLOR_PEN, 1);
}

CBrushedPropertyGr::CBrushedPropertyGr(const CBrushedPropertyGr& other) : CPropertyGr(), m_brush() {
    *this = other;
}

CBrushedPropertyGr& CBrushedPropertyGr::operator=(const CBrushedPropertyGr& other) {
    if (&other == this) return *this;
    CPropertyGr::operator=(other);
    m_brush = other.m_brush;
    return *this;
}

CBrushedPropertyGr::~CBrushedPropertyGr() = default;
