#include "model/textgr.h"

#include "dbutil/dbapiadd.h"

IMPLEMENT_DYNAMIC(CText3D, CCommonGr)
IMPLEMENT_DYNAMIC(CAttrib3D, CText3D)
IMPLEMENT_DYNAMIC(CAttdef3D, CAttrib3D)

CText3D::CText3D(const CPropertyGr& properties) : CPropertyGr(properties) {}

CText3D::CText3D(const CPropertyGr& properties, const CVertex& point, const char* text, const char* font,
                 double angle, double height, double width, WORD justification, WORD style, WORD mode)
    : CPropertyGr(properties), m_insertionPoint(point), m_angle(angle), m_height(height), m_width(width),
      m_justification(justification), m_text(text), m_fontName(font), m_styleFlags(style), m_textMode(mode) {}

CText3D::~CText3D() = default;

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

CPropertyGr* CText3D::GetProperties() {
    return this;
}

void CText3D::SetCharacterHeight(double capHeight) {
    const TableEntry font = FontGetID(FontGetHandle(nullptr, m_fontName.GetString(), 0, 0));
    double ratio = GetFontCapHeightRatio(font);
    // A font that reports no cap height would give an infinite height: use the ratio of a font
    // without data instead.
    if (!(ratio > kNearZero)) ratio = 2.0 / 3.0;
    m_height = capHeight / ratio;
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
