// Cell-library headers (type 1), cells (type 2), the cell end marker, shared-cell definitions and
// instances (types 34 and 35) and reference-file attachments (type 5 level 9).
#pragma once

#include "v7/isffelem.h"

// Six-character Radix-50 names: three characters a word, the first word in the high 16 bits.
// A name of more than six characters leaves the field (answers false).
bool EncodeRad50(const CString& text, int32_t& field);
// Whether a cell name is one the two Radix-50 words hold as it is: at most six characters, each a
// letter (either case), a digit, '$', '.' or a blank.
bool FitsRad50(const CString& text);
// The six characters of a name field (code 0 a space, 1-26 letters, 27 '$', 28 '.', 29 '_',
// 30-39 digits).
CString DecodeRad50(int32_t field);

// Type 1 (read only; written back with its fields).
class CIsffCellHeader : public CElHeader {
public:
    explicit CIsffCellHeader(const CRecHeader& header) : CElHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    CString GetName() const { return DecodeRad50(m_name); }
    long GetComplexByteLength() const { return m_wordCount.GetByteLength(); }

    short m_cellType = 0;
    short m_attrIndex = 0;
    int32_t m_name = 0;
    CComplexInfo m_wordCount;
    unsigned short m_properties = 0;
    unsigned short m_symbology = 0;
    unsigned short m_class = 0;
    CBoundedArray<short, 4> m_levels;
    CBoundedArray<short, 9> m_description;
};

// Type 2.
class CIsffCellInst : public CDispHeader {
public:
    CIsffCellInst();
    explicit CIsffCellInst(const CRecHeader& header);

    void Write(CIsffOutStream& out) override;
    // A default header with this one's own fields.
    CDispHeader* Clone() const override;
    void Read(CIsffStream& in);

    void SetName(const CString& text) { EncodeRad50(text, m_name); }
    CString GetName() const { return DecodeRad50(m_name); }
    void SetOrigin(const CVertex& v) { m_origin = DPoint3(v); }
    void SetRangeLow(const CVertex& v) { m_rangeLow = DPoint3(v); }
    void SetRangeHigh(const CVertex& v) { m_rangeHigh = DPoint3(v); }
    // The matrix scaled by 1 / (units of resolution x transform unit), transposed into place.
    void SetTransform(const CHMatrix& matrix);
    long GetLengthPosition() const { return m_totalLength.m_position; }
    long GetComplexByteLength() const { return m_totalLength.GetByteLength(); }

    CComplexInfo m_totalLength;
    int32_t m_name = 0;
    unsigned short m_class = 1;
    CBoundedArray<unsigned short, 4> m_levels;
    DPoint3 m_rangeLow;
    DPoint3 m_rangeHigh;
    double m_transform[9];
    DPoint3 m_origin;
    double m_transformUnit = 4.6566e-6;
};

// The end of a cell, shared-cell definition or surface in the writer's output: rewrites the length
// word of the header it closes; writes no record of its own.
class CIsffCellEnd : public CDispHeader {
public:
    CIsffCellEnd() { SetType(101); }

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override;
    // The word count and the position just after the header's length word.
    void SetLength(unsigned short words, long position) { m_length.Set(words, position); }

    CComplexInfo m_length;
};

// Types 34 and 35 share their layout.
class CIsffSharedCell : public CDispHeader {
public:
    CIsffSharedCell();
    explicit CIsffSharedCell(const CRecHeader& header);

    // Copies the name's characters (the zero included) into the six bytes: 0 when it ended within
    // them, 6 when it was cut (then without a zero).
    int SetName(const char* text);
    CString GetName() const;
    void SetRangeLow(const CVertex& v) { m_rangeLow = DPoint3(v); }
    void SetRangeHigh(const CVertex& v) { m_rangeHigh = DPoint3(v); }

    DPoint3 m_rangeLow;
    DPoint3 m_rangeHigh;
    double m_transform[9];
    CIsffLong m_value;
    CBoundedArray<signed char, 6> m_nameBytes;
    CBoundedArray<signed char, 10> m_description;
    int32_t m_long = 0;
    unsigned short m_word = 1;
    CBoundedArray<unsigned short, 4> m_flags;

protected:
    // The fields from offset 38 to the matrix, and those after the origin.
    void WriteMiddle(CIsffOutStream& out);
    void ReadMiddle(CIsffStream& in);
    void WriteEnd(CIsffOutStream& out);
    void ReadEnd(CIsffStream& in);
};

class CIsffSharedCellDef : public CIsffSharedCell {
public:
    CIsffSharedCellDef();
    explicit CIsffSharedCellDef(const CRecHeader& header) : CIsffSharedCell(header) {}

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override;
    void Read(CIsffStream& in);

    void SetOrigin(const CVertex& v) { m_origin = DPoint3(v); }
    long GetLengthPosition() const { return m_totalLength.m_position; }
    long GetComplexByteLength() const { return m_totalLength.GetByteLength(); }

    CComplexInfo m_totalLength;
    DPoint3 m_origin;
};

class CIsffSharedCellInst : public CIsffSharedCell {
public:
    CIsffSharedCellInst();
    explicit CIsffSharedCellInst(const CRecHeader& header) : CIsffSharedCell(header) {}

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override;
    void Read(CIsffStream& in);

    // Each coordinate times the element's units of resolution, as integers.
    void SetOrigin(double x, double y, double z);
    CVertex GetOriginPoint() const { return CVertex(m_originPoint.m_x, m_originPoint.m_y, m_originPoint.m_z); }
    void SetTransform(const CHMatrix& matrix);
    CHMatrix GetTransform() const;
    void SetHasOriginPoint(int on) { SetOverride(6, on); }
    BOOL IsColorOverride() const { return (m_overrides >> 3) & 1; }
    BOOL IsWeightOverride() const { return (m_overrides >> 4) & 1; }
    BOOL IsStyleOverride() const { return (m_overrides >> 5) & 1; }
    BOOL HasOriginPoint() const { return (m_overrides >> 6) & 1; }

    unsigned short m_overrides = 0;
    CLPoint m_originPoint;

private:
    void SetOverride(int bit, int on) {
        m_overrides = static_cast<unsigned short>((m_overrides & ~(1u << bit)) | ((on ? 1u : 0u) << bit));
    }
};

// Type 5 level 9: a reference-file attachment (read, and written back).
class CIsffReference : public CDispHeader {
public:
    explicit CIsffReference(const CRecHeader& header);

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    const CString& GetFileName() const { return m_fileName.Get(); }
    // The attached file's name as stored.
    const CString& GetFileSpec() const { return m_fileName.Get(); }
    const CString& GetLogicalName() const { return m_logicalName.Get(); }
    CVertex GetReferenceOrigin() const { return m_referenceOrigin.ToVertex(); }
    CVertex GetMasterOrigin() const { return m_masterOrigin.ToVertex(); }
    // The nine doubles in a host matrix, row by row as shared cells hold their transform.
    CHMatrix GetRotation() const;
    // The stored scale; 1.0 for one of 0 or not finite (an attachment given no scale).
    double GetScale() const;
    // Bit 1 of the display flags: the attached file is shown.
    BOOL IsDisplayed() const { return (m_displayFlags >> 1) & 1; }

    short m_fileNumber = 0;
    CIsffString m_fileName{65};
    unsigned char m_fileNameFlag = 0;
    unsigned short m_referenceFlags = 0;
    unsigned short m_displayFlags = 0;
    CBoundedArray<unsigned short, 8> m_levelFlags;
    CBoundedArray<unsigned short, 32> m_levelMask;
    DPoint3 m_referenceOrigin;
    double m_transform[9];
    double m_scale = 0;
    DPoint3 m_masterOrigin;
    short m_logicalNameLength = 0;
    CIsffString m_logicalName{22};
    short m_descriptionLength = 0;
    CIsffString m_description{42};
    short m_levelSymbologyCount = 0;
    CBoundedArray<short, 63> m_levelSymbology;
    int32_t m_referenceLong = 0;
    // The clip points as stored (units of resolution). An attachment read from a file writes back
    // the points it read; one made otherwise writes the unit square.
    TArray<CLPoint2D> m_clipPoints;
    bool m_clipRead = false;
};
