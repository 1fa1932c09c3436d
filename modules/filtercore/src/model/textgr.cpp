/*
 * Turns texts, attributes and attribute definitions into host text graphics. Each class adds its
 * fields to those of the one before, and its Assign checks the source type before passing the
 * shared part down to AssignText. CText3D::CreateGraphic does the building: it settles the text
 * mode, shifts the insertion point, sets the text, links the graphic and applies the transform
 * last. The attribute classes call it and then attach their tag and flags to the result. Heights
 * and baseline shifts depend on ratios looked up by font name.
 */
#include "model/textgr.h"

#include "dbutil/dbapiadd.h"
#include "creation.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CText3D, CCommonGr)
IMPLEMENT_DYNAMIC(CAttrib3D, CText3D)
IMPLEMENT_DYNAMIC(CAttdef3D, CAttrib3D)

CText3D::CText3D(const CPropertyGr& properties) : CPropertyGr(properties) {}

CText3D::CText3D(const CPropertyGr& properties, const CVertex& point, const char* text, const char* font,
                 double angle, double height, double width, WORD justification, WORD style, WORD mode)
    : CPropertyGr(properties), m_insertionPoint(point), m_angle(angle), m_height(height), m_width(width),
      m_justification(justification), m_text(text), m_fontName(font), m_styleFlags(style), m_textMode(mode) {}

CText3D::~CText3D() = default;

// Copies the general properties and the text fields for all three classes. A field added to
// CText3D has to be copied here as well, or assigned texts lose it.
void CText3D::AssignText(const CText3D& other) {
    CPropertyGr::operator=(other);
    m_insertionPoint = other.m_insertionPoint;
    m_alignmentPoint = other.m_alignmentPoint;
    m_angle = other.m_angle;
    m_height = other.m_height;
    m_width = other.m_width;
    m_justification = other.m_justification;
    m_text = other.m_text;
    m_fontName = other.m_fontName;
    m_styleFlags = other.m_styleFlags;
    m_charCount = other.m_charCount;
    m_widthFactor = other.m_widthFactor;
    m_textMode = other.m_textMode;
    m_charWidth = other.m_charWidth;
    m_noBaselineShift = other.m_noBaselineShift;
    m_glyphSlant = other.m_glyphSlant;
}

// An attribute is accepted as a source too, but only its text part is taken over.
void CText3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CText3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    AssignText(*other);
}

CCommonGr* CText3D::CreateDefault() const {
    return new CText3D(CPropertyGr());
}

BYTE CText3D::GetKind() const {
    return GRAPHIC_KIND_TEXT;
}

// The text is itself the property set, so changes made through this pointer change the text
// directly.
CPropertyGr* CText3D::GetProperties() {
    return this;
}

namespace {

// The cap-height ratio of a font by name. A font that reports no cap height would give an infinite
// height: the ratio of a font without data stands in.
double CapHeightRatio(const CString& fontName) {
    const TableEntry font = FontGetID(FontGetHandle(nullptr, fontName.GetString(), 0, 0));
    const double ratio = GetFontCapHeightRatio(font);
    return ratio > kNearZero ? ratio : 2.0 / 3.0;
}

} // namespace

double CText3D::GetCapHeight() const {
    return m_height * CapHeightRatio(m_fontName);
}

// The inverse of GetCapHeight: with a ratio of 2/3, a cap height of 2 gives a line height of 3.
// The font name must be set first, since the ratio is taken from the font named at the time of the
// call.
void CText3D::SetCharacterHeight(double capHeight) {
    m_height = capHeight / CapHeightRatio(m_fontName);
}

CAttrib3D::CAttrib3D(const CPropertyGr& properties) : CText3D(properties) {}

CAttrib3D::~CAttrib3D() = default;

void CAttrib3D::AssignAttribute(const CAttrib3D& other) {
    m_tagName = other.m_tagName;
    m_attributeFlags = other.m_attributeFlags;
    AssignText(other);
}

void CAttrib3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CAttrib3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    AssignAttribute(*other);
}

CCommonGr* CAttrib3D::CreateDefault() const {
    return new CAttrib3D(CPropertyGr());
}

CAttdef3D::CAttdef3D(const CPropertyGr& properties) : CAttrib3D(properties) {}

CAttdef3D::~CAttdef3D() = default;

// A plain attribute is refused as a source, because it has no prompt to copy.
void CAttdef3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CAttdef3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_prompt = other->m_prompt;
    AssignAttribute(*other);
}

CCommonGr* CAttdef3D::CreateDefault() const {
    return new CAttdef3D(CPropertyGr());
}

// ---- host graphic creation ------------------------------------------------------------------------

namespace {

// The text mode a host text takes: a fixed-width text (mode 1) with a width or a width factor, and a
// text under a transform that tilts, mirrors, shears or scales it unevenly, cannot keep mode 1.
WORD HostTextMode(WORD mode, double width, double widthFactor, const CHMatrix& transform) {
    if (mode == 1 && (width != 0.0 || widthFactor != 1.0)) mode = 2;
    // Mode 3 is kept under every transform, and an empty matrix means there is no transform to
    // check.
    if (transform.IsEmpty() || mode == 3) return mode;
    const double m00 = transform.GetElement(0, 0), m01 = transform.GetElement(0, 1);
    const double m10 = transform.GetElement(1, 0), m11 = transform.GetElement(1, 1);
    // Any coupling between the plane and Z, or a negative diagonal element, forces mode 2,
    // whichever other mode was asked for.
    if (!IsNearZero(transform.GetElement(0, 2)) || !IsNearZero(transform.GetElement(1, 2)) ||
        !IsNearZero(transform.GetElement(2, 0)) || !IsNearZero(transform.GetElement(2, 1)) ||
        m00 < -kNearZero || m11 < -kNearZero)
        return 2;
    // Each row must have absolute values that add up to 1. No rotation gives 1 + 0 and a quarter
    // turn 0 + 1, so both keep the mode; a turn of 45 degrees gives about 0.707 + 0.707 = 1.414
    // and ends in mode 2.
    if (mode != 2 && (!IsNearZero(std::fabs(m00) + std::fabs(m01) - 1.0) ||
                      !IsNearZero(std::fabs(m10) + std::fabs(m11) - 1.0)))
        return 2;
    return mode;
}

// The share of the line height below the baseline, of the named font.
double BaselineRatio(const CString& font) {
    return GetFontDescentRatio(FontGetID(FontGetHandle(nullptr, font.GetString(), 0, 0)));
}

} // namespace

// Steps from the alignment point along the text direction and then at right angles to it. With
// width 100, four characters, angle 0, height 10 and a descent ratio of 0.2, the step is 100 *
// 0.002 / 4 = 0.05 in X and 2 in Y. CreateGraphic takes the same steps backwards.
CVertex3D CText3D::GetBaselineOrigin() const {
    double along = m_width * 0.002;
    if (!m_text.IsEmpty()) along /= m_text.GetLength();
    const double up = BaselineRatio(m_fontName) * m_height;
    const double c = std::cos(m_angle), s = std::sin(m_angle);
    return CVertex3D(m_alignmentPoint.GetX() + along * c - up * s,
                     m_alignmentPoint.GetY() + along * s + up * c, m_alignmentPoint.GetZ());
}

GraphicStruct* CText3D::CreateGraphic(AppStruct*, GraphicStruct* parent, DrawingStruct* drawing) {
    CHGraphic holder(GRAPHIC_KIND_TEXT, -1);
    GraphicStruct* graphic = holder.GetGraphic();
    if (GraphicRecTextStyleID(graphic) == 0 && drawing)
        GraphicSetStyle(graphic, drawing, HOST_TEXTSTYLE_STANDARD, 1, 0);
    CPropertyGr::ApplyTo(graphic, drawing);
    GraphicSetScaleSystem(graphic, 0);
    if (!m_fontName.IsEmpty()) GraphicSetTextFont(graphic, m_fontName, 0);
    const WORD mode = HostTextMode(m_textMode, m_width, m_widthFactor, GetMatrix());

    // The shift works on a copy, so creating the graphic again does not shift the point twice.
    CVertex insertion = m_insertionPoint;
    // Left justification undoes the step along the text and bottom justification the step up from
    // the baseline; each is tested on its own.
    if (!m_noBaselineShift) {
        const double c = std::cos(m_angle), s = std::sin(m_angle);
        if (m_justification & TEXT_JUST_LEFT) {
            double d = m_width * 0.002;
            // An empty text keeps the whole distance, which avoids a division by zero.
            if (m_text.GetLength() != 0) d /= m_text.GetLength();
            insertion.SetX(insertion.GetX() - d * c);
            insertion.SetY(insertion.GetY() - d * s);
        }
        if (m_justification & TEXT_JUST_BOTTOM) {
            const double d = BaselineRatio(m_fontName) * m_height;
            insertion.SetX(insertion.GetX() + d * s);
            insertion.SetY(insertion.GetY() - d * c);
        }
    }

    GraphicSetTextMode(graphic, mode);
    GraphicSetTextStyle(graphic, 0);
    if (m_styleFlags != 0) GraphicSetTextStyle(graphic, m_styleFlags);
    TextExternalJustify(graphic, m_justification);
    GraphicSetTextGlyphSlant(graphic, m_glyphSlant);
    CHVertex at(insertion);
    TextSetVWHAEx(graphic, at.GetHandle(), m_width, m_height, m_angle, m_text, m_justification);
    // The factor counts only when no explicit width is given. The text has to be set once before
    // its natural width can be measured: a natural width of 40 and a factor of 0.8 then set it
    // again with width 32.
    if (m_width == 0.0 && m_widthFactor != 1.0) {
        const double natural = TextGetW(graphic, nullptr);
        TextSetVWHAEx(graphic, at.GetHandle(), m_widthFactor * natural, m_height, m_angle, m_text,
                      m_justification);
    }
    // Vertex 0 is written directly, so TextUpdate works from exactly the shifted point, whatever
    // the calls above stored there.
    VertexSet(GraphicVertexAt(graphic, 0), insertion.GetX(), insertion.GetY(), insertion.GetZ());
    TextUpdate(graphic);
    GraphicAdd(parent, graphic);
    // The transform needs the parent and therefore follows the linking.
    if (!GetMatrix().IsEmpty()) creategr::ApplyTransform(graphic, parent, GetMatrix());
    return creategr::Added(graphic);
}

GraphicStruct* CAttrib3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    GraphicStruct* graphic = CText3D::CreateGraphic(app, parent, drawing);
    const auto flags = static_cast<WORD>(m_attributeFlags);
    // There may be no graphic to carry the tag, and the null result is then passed on.
    if (graphic) GraphicTextSetAttribute(graphic, &flags, m_tagName, nullptr);
    return graphic;
}

GraphicStruct* CAttdef3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    GraphicStruct* graphic = CText3D::CreateGraphic(app, parent, drawing);
    // The added flag marks the graphic as a definition whatever the stored flags say; the prompt
    // goes with it.
    const auto flags = static_cast<WORD>(GetAttributeFlags() | TEXT_ATTRIBUTE_DEFINITION);
    if (graphic) GraphicTextSetAttribute(graphic, &flags, GetTagName(), m_prompt);
    return graphic;
}
