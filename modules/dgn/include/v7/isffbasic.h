// Lines, line strings, shapes, curves, complex chains and shapes, ellipses, arcs, texts, text nodes
// and records without a class of their own.
#pragma once

#include "v7/isffelem.h"

// Types 4 line string, 6 shape, 11 curve (and 3, through CIsffLine).
class CIsffShape : public CDispHeader {
public:
    CIsffShape(int type, int vertexCount);
    // Reading: vertex count 0 until Read.
    explicit CIsffShape(const CRecHeader& header);

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override { return new CIsffShape(*this); }
    void Read(CIsffStream& in);

    // An index outside 0 .. count - 1 throws the class library's invalid-argument exception.
    void SetVertex(int index, const CVertex& vertex) { m_vertices.SetAt(index, vertex); }
    int GetVertexCount() const { return static_cast<int>(m_vertices.GetSize()); }
    CVertex GetVertex(int index) const { return m_vertices.GetAt(index); }

    unsigned short m_vertexCount = 0;
    TArray<CVertex> m_vertices;
};

class CIsffLine : public CIsffShape {
public:
    CIsffLine();
    explicit CIsffLine(const CRecHeader& header);

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override { return new CIsffLine(*this); }
    void Read(CIsffStream& in);

    void SetStartPoint(const CVertex& v) { SetVertex(0, v); }
    void SetEndPoint(const CVertex& v) { SetVertex(1, v); }
    CVertex GetStartPoint() const { return GetVertex(0); }
    CVertex GetEndPoint() const { return GetVertex(1); }
};

// Types 12 complex chain and 14 complex shape: the header; the components follow as records of
// their own.
class CIsffComplexShape : public CDispHeader {
public:
    explicit CIsffComplexShape(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    // A default header with this one's own fields.
    CDispHeader* Clone() const override;
    void Read(CIsffStream& in);

    long GetComplexByteLength() const { return m_totalLength.GetByteLength(); }
    long GetLengthPosition() const { return m_totalLength.m_position; }

    CComplexInfo m_totalLength;
    unsigned short m_elementCount = 0;
    CBoundedArray<unsigned short, 4> m_reserved;
};

// Types 15 ellipse and 16 arc.
class CIsffArc : public CDispHeader {
public:
    explicit CIsffArc(int type);
    explicit CIsffArc(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override { return new CIsffArc(*this); }
    void Read(CIsffStream& in);

    // Centre, semi-axes and a rotation by `rotation` radians about z; start and sweep stay.
    void SetEllipse(const CVertex& centre, double primary, double secondary, double rotation);
    // As SetEllipse, with the start angle and the non-negative sweep from start to end in the given
    // direction (angles in radians).
    void SetArc(const CVertex& centre, double primary, double secondary, double start, double end, double rotation,
                BOOL clockwise);
    // rotation := M x R; origin := origin transformed by M, times scale, plus offset; axes x scale.
    void Transform(const CHMatrix& matrix, const CVertex& offset, double scale);
    // Moves the start angle into the rotation; a clockwise arc turns half a revolution about x (3D)
    // or gets a negative sweep (2D).
    void FoldStartAngle(BOOL clockwise, BOOL is3D);

    double GetStartAngle() const { return m_startAngle.ToRadians(); }
    double GetSweepAngle() const { return m_sweepAngle.SignedAngleToRadians(); }
    // The swept range from its low to its high end (radians): start to start + sweep, or for a
    // negative sweep start + sweep to start.
    double GetLowAngle() const;
    double GetHighAngle() const;
    // The point of the ellipse in the direction `angle` (radians) from its primary axis, with the
    // centre's flags: turned by the 2D rotation angle in a 2D file, by the rotation matrix in a 3D one.
    CVertex GetPointAtAngle(double angle, BOOL is3D = FALSE) const;
    double GetPrimaryAxis() const { return m_primaryAxis; }
    double GetSecondaryAxis() const { return m_secondaryAxis; }
    CVertex GetOrigin() const { return m_origin.ToVertex(); }
    CHMatrix GetRotationMatrix() const { return m_rotation.ToMatrix(); }

    CIsffLong m_startAngle;
    CIsffLong m_sweepAngle;
    double m_primaryAxis = 0;
    double m_secondaryAxis = 0;
    DPoint3 m_origin;
    CIsffRotation m_rotation;

private:
    void SetCentreAndAxes(const CVertex& centre, double primary, double secondary, double rotation);
};

// Type 17.
class CIsffText : public CDispHeader {
public:
    CIsffText();
    explicit CIsffText(const CRecHeader& header);

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override { return new CIsffText(*this); }
    void Read(CIsffStream& in);

    // The text and its character count (at most 255 characters are written).
    void SetText(const CString& text);
    void SetFontNumber(int font) { m_fontNumber = static_cast<unsigned char>(font); }
    void SetJustification(int justification) { m_justification = static_cast<unsigned char>(justification); }
    void SetLengthMultiplier(double value) { m_lengthMultiplier = value; }
    void SetHeightMultiplier(double value) { m_heightMultiplier = value; }
    void SetOrigin(const CVertex& origin) { m_origin = DPoint3(origin); }
    // The rotation by `angle` radians about z, after M when M is not empty; the 2D angle.
    void SetRotation(const CHMatrix& matrix, double angle);

    int GetFontNumber() const { return m_fontNumber; }
    int GetJustification() const { return m_justification; }
    double GetLengthMultiplier() const { return m_lengthMultiplier; }
    double GetHeightMultiplier() const { return m_heightMultiplier; }
    int GetCharCount() const { return m_charCount; }
    const CString& GetText() const { return m_text; }
    CVertex GetOrigin() const { return m_origin.ToVertex(); }
    CHMatrix GetRotation() const { return m_rotation.ToMatrix(); }

    unsigned char m_fontNumber = 0;
    unsigned char m_justification = 0;
    double m_lengthMultiplier = 0;
    double m_heightMultiplier = 0;
    CIsffRotation m_rotation;
    DPoint3 m_origin;
    unsigned char m_charCount = 0;
    unsigned char m_enterDataFieldCount = 0;
    CString m_text;
    double m_multiplierScale = 0.006;
};

// Type 7 (read only: written back as the bytes it was read from).
class CIsffTextNode : public CDispHeader {
public:
    explicit CIsffTextNode(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    long GetComplexByteLength() const { return m_totalLength.GetByteLength(); }

    CComplexInfo m_totalLength;
    unsigned short m_elementCount = 0;
    unsigned short m_nodeNumber = 0;
    unsigned char m_maxLength = 0;
    unsigned char m_maxUsed = 0;
    unsigned char m_fontNumber = 0;
    unsigned char m_justification = 0;
    int32_t m_lineSpacing = 0;
    int32_t m_lengthMultiplier = 1;
    int32_t m_heightMultiplier = 1;
    CIsffRotation m_rotation;
    DPoint3 m_origin;
    TArray<unsigned char> m_body;
};

// Any record without a class of its own: its body raw.
class CIsffUnknown : public CRecHeader {
public:
    explicit CIsffUnknown(const CRecHeader& header) : CRecHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    TArray<unsigned char> m_body;
};

// Writes a record header and raw body bytes.
void WriteRawRecord(CIsffOutStream& out, CRecHeader& header, const TArray<unsigned char>& body);
// The read-only classes write back the bytes they were read from; made otherwise, their headers.
void WriteReadOnlyRecord(CIsffOutStream& out, CDispHeader& element, const TArray<unsigned char>& body);
