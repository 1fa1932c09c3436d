// CText3D, a text with pen properties; CAttrib3D, an attribute value (a text with a tag); CAttdef3D, an
// attribute definition (an attribute with a prompt).
#pragma once

#include "model/commongr.h"
#include "model/propertygr.h"
#include "model/vertex3d.h"

class CText3D : public CCommonGr, public CPropertyGr {
    DECLARE_DYNAMIC(CText3D)

public:
    // Points at (0, 0, 0), angle, height and width 0, no justification, text or font, style flags 0,
    // character count 0, width factor 1.0, text mode 2, character width 0, baseline shift on, no
    // glyph slant.
    explicit CText3D(const CPropertyGr& properties);
    // The insertion point, text, font, angle (radians), height, width of the whole string, host
    // justification flags, style flags and text mode given; the other fields as above.
    CText3D(const CPropertyGr& properties, const CVertex& point, const char* text, const char* font,
            double angle, double height, double width, WORD justification, WORD style, WORD mode);
    ~CText3D() override;

    // Every field and the properties.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // A host text (kind 6): font, mode, style, justification and slant, the insertion point moved to
    // the baseline (unless told not to), laid out by the host's text engine.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    // The alignment point moved along and across the baseline the way creation moves the insertion
    // point (a left shift and the font's descent).
    CVertex3D GetBaselineOrigin() const;

    void SetText(const char* text) { m_text = text; }
    const CString& GetText() const { return m_text; }
    void SetFontName(const char* font) { m_fontName = font; }
    const CString& GetFontName() const { return m_fontName; }
    void SetJustification(WORD justification) { m_justification = justification; }
    WORD GetJustification() const { return m_justification; }
    void SetAngle(double angle) { m_angle = angle; }
    double GetAngle() const { return m_angle; }
    void SetHeight(double height) { m_height = height; }
    double GetHeight() const { return m_height; }
    // The width of the whole string.
    void SetWidth(double width) { m_width = width; }
    double GetWidth() const { return m_width; }
    void SetInsertionPoint(const CVertex& point) { m_insertionPoint = point; }
    const CVertex3D& GetInsertionPoint() const { return m_insertionPoint; }
    void SetAlignmentPoint(const CVertex& point) { m_alignmentPoint = point; }
    const CVertex3D& GetAlignmentPoint() const { return m_alignmentPoint; }
    void SetTextMode(WORD mode) { m_textMode = mode; }
    WORD GetTextMode() const { return m_textMode; }
    void SetWidthFactor(double factor) { m_widthFactor = factor; }
    double GetWidthFactor() const { return m_widthFactor; }
    void SetCharWidth(double width) { m_charWidth = width; }
    double GetCharWidth() const { return m_charWidth; }
    void SetCharCount(int count) { m_charCount = count; }
    int GetCharCount() const { return m_charCount; }
    // ORs bits into the host text style flags.
    void AddStyleFlags(WORD flags) { m_styleFlags = static_cast<WORD>(m_styleFlags | flags); }
    WORD GetStyleFlags() const { return m_styleFlags; }
    // When set, creating the text leaves the insertion point where it is instead of moving it to the
    // baseline.
    void SetNoBaselineShift(int on) { m_noBaselineShift = on; }
    int GetNoBaselineShift() const { return m_noBaselineShift; }
    void SetGlyphSlant(double slant) { m_glyphSlant = slant; }
    double GetGlyphSlant() const { return m_glyphSlant; }

    // Sets the height from a cap height: cap height / r, r being the cap-height ratio of the text's
    // font (2/3 for a font without data).
    void SetCharacterHeight(double capHeight);
    // The cap height: the height times the cap-height ratio of the text's font (2/3 for a font
    // without data).
    double GetCapHeight() const;

protected:
    CText3D(const CText3D&) = delete;
    CText3D& operator=(const CText3D&) = delete;

    // The text part of Assign, for the derived classes (no type check, no self test).
    void AssignText(const CText3D& other);

private:
    CVertex3D m_insertionPoint;
    CVertex3D m_alignmentPoint;
    double m_angle = 0.0;
    double m_height = 0.0;
    double m_width = 0.0;
    WORD m_justification = 0;
    CString m_text;
    CString m_fontName;
    WORD m_styleFlags = 0;
    int m_charCount = 0;
    double m_widthFactor = 1.0;
    WORD m_textMode = 2;
    double m_charWidth = 0.0;
    int m_noBaselineShift = 0;
    double m_glyphSlant = 0.0;
};

class CAttrib3D : public CText3D {
    DECLARE_DYNAMIC(CAttrib3D)

public:
    // A text as CText3D(properties) with an empty tag name and attribute flags 0.
    explicit CAttrib3D(const CPropertyGr& properties);
    ~CAttrib3D() override;

    // Tag name and attribute flags, then the text part.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    // The text, made an attribute value with the tag and the attribute flags.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetTagName(const char* name) { m_tagName = name; }
    const CString& GetTagName() const { return m_tagName; }
    // Host attribute flags (16 bits).
    void SetAttributeFlags(int flags) { m_attributeFlags = flags; }
    int GetAttributeFlags() const { return m_attributeFlags; }

protected:
    void AssignAttribute(const CAttrib3D& other);

private:
    CString m_tagName;
    int m_attributeFlags = 0;
};

class CAttdef3D : public CAttrib3D {
    DECLARE_DYNAMIC(CAttdef3D)

public:
    // An attribute as CAttrib3D(properties) with an empty prompt.
    explicit CAttdef3D(const CPropertyGr& properties);
    ~CAttdef3D() override;

    // The prompt, then the attribute part.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    // The text, made an attribute definition: the flags with TEXT_ATTRIBUTE_DEFINITION, tag and prompt.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetPrompt(const char* prompt) { m_prompt = prompt; }
    const CString& GetPrompt() const { return m_prompt; }

private:
    CString m_prompt;
};
