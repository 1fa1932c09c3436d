// B-spline curves with their pole, knot and weight records (types 27, 21, 26, 28), surface and
// solid headers (18, 19), cones (23) and multi-lines (36).
#pragma once

#include "v7/isffelem.h"

class CPolyLine3D;

// Type 21 (complex bit set): the poles of a B-spline curve.
class CIsffPoles : public CDispHeader {
public:
    CIsffPoles();
    explicit CIsffPoles(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    short m_poleCount = 0;
    TArray<CVertex> m_poles;
};

// Types 26 (knots) and 28 (weights), complex bit set: values stored times 2147483646.
class CIsffKnotsNWeights : public CDispHeader {
public:
    explicit CIsffKnotsNWeights(int type);
    explicit CIsffKnotsNWeights(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    // Reads up to `count` values (as many as the record holds).
    void Read(CIsffStream& in, int count);

    TArray<int32_t> m_values;
};

// Type 27: the curve header; it owns its knots, poles and weights.
class CIsffBSplineCurve : public CDispHeader {
public:
    CIsffBSplineCurve();
    explicit CIsffBSplineCurve(const CRecHeader& header);

    // The header, then knots (when there are any), poles and weights (when rational); the
    // description length is patched from what was written.
    void Write(CIsffOutStream& out) override;
    // The header and its components: a type 26 record gives the knots, a type 21 the poles and, for
    // a rational curve, a type 28 the weights. Any other record is left for the caller to read.
    void Read(CIsffStream& in);

    void SetOrder(int order) { m_curveFlags = static_cast<unsigned short>((m_curveFlags & ~0xFu) | ((order - 2) & 0xF)); }
    void SetClosed(int on) { SetFlag(7, on); }
    void SetRational(int on) { SetFlag(6, on); }
    void SetPoleCount(int n);
    void SetKnotCount(int n) { m_knots.m_values.SetSize(n); }
    void SetWeightCount(int n) { m_weights.m_values.SetSize(n); }
    // Index wrapped (closed) or clamped (open); nothing without poles.
    void SetPole(int index, const CVertex& pole);
    // Clamped; nothing without knots.
    void SetKnot(int index, double value);
    // Wrapped (closed) or clamped (open); nothing without weights.
    void SetWeight(int index, double value);
    // The curve's range and symbology into its components.
    void SyncComponents();

    int GetOrder() const { return (m_curveFlags & 0xF) + 2; }
    BOOL IsClosed() const { return (m_curveFlags >> 7) & 1; }
    BOOL IsRational() const { return (m_curveFlags >> 6) & 1; }
    BOOL IsCurveDisplayed() const { return (m_curveFlags >> 4) & 1; }
    int GetPoleCount() const { return static_cast<int>(m_poles.m_poles.GetSize()); }
    int GetKnotCount() const { return static_cast<int>(m_knots.m_values.GetSize()); }
    int GetWeightCount() const { return static_cast<int>(m_weights.m_values.GetSize()); }
    const TArray<CVertex>& GetPoles() const { return m_poles.m_poles; }
    // (0, 0, 0) without poles.
    CVertex GetPole(int index) const;
    double GetKnot(int index) const { return m_knots.m_values.GetAt(index) / 2147483646.0; }
    // 1.0 without weights.
    double GetWeight(int index) const;
    double GetUniformKnot(int n) const;
    // The B-spline basis function N(level, index, t) over the uniform knots u(i): at level 0, 1 when
    // u(index) <= t < u(index + 1), else 0; above, the weighted sum of N(level - 1, index, t) and
    // N(level - 1, index + 1, t); below 0, 0. Evaluated bottom up, level^2 / 2 steps.
    double GetBasis(int level, int index, double t) const;
    // Appends the curve evaluated at 21 samples a span (spans share their end samples), with the
    // order itself as the basis level: 21 x (poles - 1) points for an open curve, 21 x poles for a
    // closed one. Nothing without poles.
    void AppendPolyline(CPolyLine3D& polyline) const;

    int32_t m_descWords = 0;
    unsigned short m_curveFlags = 0x0011;
    unsigned short m_poleCountWord = 0;
    unsigned short m_knotCountWord = 0;
    CIsffKnotsNWeights m_knots{26};
    CIsffPoles m_poles;
    CIsffKnotsNWeights m_weights{28};

private:
    void SetFlag(int bit, int on) {
        m_curveFlags = static_cast<unsigned short>((m_curveFlags & ~(1u << bit)) | ((on ? 1u : 0u) << bit));
    }
    // An index wrapped or clamped into 0 .. count - 1 (count > 0).
    int Index(int index, int count, bool wrap) const;
    // N(level, first + c, t) for c = 0 .. count - 1 into `out`, from one triangle of lower levels.
    void GetBases(int level, int first, int count, double t, double* out) const;
};

// Types 18 (surface) and 19 (solid): the header; the components follow as records of their own.
class CIsffSurface3D : public CDispHeader {
public:
    explicit CIsffSurface3D(int type);
    // Reading: length record cleared, element count, surface type and boundary count 0.
    explicit CIsffSurface3D(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override { return new CIsffSurface3D(*this); }
    void Read(CIsffStream& in);

    void SetElementCount(int n) { m_elementCount = static_cast<unsigned short>(n); }
    void SetSurfaceType(int type) { m_surfaceType = static_cast<unsigned char>(type); }
    long GetLengthPosition() const { return m_totalLength.m_position; }
    long GetComplexByteLength() const { return m_totalLength.GetByteLength(); }

    CComplexInfo m_totalLength;
    unsigned short m_elementCount = 0;
    unsigned char m_surfaceType = 0;
    unsigned char m_boundaryCount = 0;
    CBoundedArray<short, 4> m_reserved;
};

// Type 23.
class CIsffCone3D : public CDispHeader {
public:
    CIsffCone3D();
    explicit CIsffCone3D(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    void SetCenter1(const CVertex& v) { m_center1 = DPoint3(v); }
    void SetCenter2(const CVertex& v) { m_center2 = DPoint3(v); }
    void SetRadius1(double r) { m_radius1 = r; }
    void SetRadius2(double r) { m_radius2 = r; }
    void SetRotation(const CHMatrix& matrix) { m_rotation.FromMatrix(matrix); }

    short m_coneType = 0;
    CIsffRotation m_rotation;
    DPoint3 m_center1;
    double m_radius1 = 0;
    DPoint3 m_center2;
    double m_radius2 = 0;
};

// Type 36.
class CIsffMultiLine : public CDispHeader {
public:
    struct LineDef {
        double m_offset = 0;
        int32_t m_word = 0;
    };
    struct MLPoint {
        int32_t m_x = 0, m_y = 0, m_z = 0;
        unsigned short m_flags = 0;
        unsigned char m_breakCount = 0;
        unsigned char m_byte = 0;
    };
    struct MLBreak {
        unsigned short m_words[2] = {0, 0};
        double m_offset = 0;
        double m_length = 0;
    };

    CIsffMultiLine();
    explicit CIsffMultiLine(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    void SetLineCount(int n);
    void SetPointCount(int n);
    void SetLineOffset(int i, double offset) { m_lines[i].m_offset = offset; }
    void SetLineStyle(int i, BOOL override, int v) { SetField(m_lines[i].m_word, 0, 7, 16, override, v, 0); }
    void SetLineWeight(int i, BOOL override, int v) { SetField(m_lines[i].m_word, 3, 0x1F, 17, override, v, 1); }
    void SetLineColor(int i, BOOL override, int v) { SetField(m_lines[i].m_word, 8, 0xFF, 18, override, v, 0); }
    void SetOriginCapStyle(BOOL o, int v) { SetField(m_originCap, 0, 7, 16, o, v, 0); }
    void SetOriginCapWeight(BOOL o, int v) { SetField(m_originCap, 3, 0x1F, 17, o, v, 1); }
    void SetOriginCapColor(BOOL o, int v) { SetField(m_originCap, 8, 0xFF, 18, o, v, 0); }
    void SetEndCapStyle(BOOL o, int v) { SetField(m_endCap, 0, 7, 16, o, v, 0); }
    void SetEndCapWeight(BOOL o, int v) { SetField(m_endCap, 3, 0x1F, 17, o, v, 1); }
    void SetEndCapColor(BOOL o, int v) { SetField(m_endCap, 8, 0xFF, 18, o, v, 0); }
    void SetJointStyle(BOOL o, int v) { SetField(m_joint, 0, 7, 16, o, v, 0); }
    void SetJointWeight(BOOL o, int v) { SetField(m_joint, 3, 0x1F, 17, o, v, 1); }
    void SetJointColor(BOOL o, int v) { SetField(m_joint, 8, 0xFF, 18, o, v, 0); }
    void SetOriginCapLine(BOOL on) { SetBit(m_originCap, 21, on); }
    void SetOriginCapOutArc(BOOL on) { SetBit(m_originCap, 20, on); }
    void SetOriginCapInArc(BOOL on) { SetBit(m_originCap, 19, on); }
    void SetEndCapLine(BOOL on) { SetBit(m_endCap, 21, on); }
    void SetEndCapOutArc(BOOL on) { SetBit(m_endCap, 20, on); }
    void SetEndCapInArc(BOOL on) { SetBit(m_endCap, 19, on); }
    void SetJointLine(BOOL on) { SetBit(m_joint, 21, on); }
    void SetOriginCapAngle(double a) { m_originCapAngle = a; }
    void SetEndCapAngle(double a) { m_endCapAngle = a; }
    void SetClosed(BOOL on) { m_flags = static_cast<unsigned char>((m_flags & ~1) | (on ? 1 : 0)); }
    void SetFilled(BOOL on) { m_flags = static_cast<unsigned char>((m_flags & ~2) | (on ? 2 : 0)); }
    void SetFillColor(int c) { m_fillColor = static_cast<unsigned char>(c); }
    // Kinds 0 and 2 are scaled by the units of resolution; kind 1 is stored as given.
    void SetPoint(int i, const CVertex& v, int kind, int byte1, int byte2);

    int GetLineCount() const { return static_cast<int>(m_lines.GetSize()); }
    double GetLineOffset(int i) const { return m_lines.GetAt(i).m_offset; }
    int GetLineStyle(int i) const { return Field(m_lines.GetAt(i).m_word, 0, 7, 16, GetLineStyle0()); }
    int GetLineWeight(int i) const { return Field(m_lines.GetAt(i).m_word, 3, 0x1F, 17, GetWeight()); }
    int GetLineColor(int i) const { return Field(m_lines.GetAt(i).m_word, 8, 0xFF, 18, GetColor()); }
    int GetOriginCapStyle() const { return Field(m_originCap, 0, 7, 16, GetLineStyle0()); }
    int GetOriginCapWeight() const { return Field(m_originCap, 3, 0x1F, 17, GetWeight()); }
    int GetOriginCapColor() const { return Field(m_originCap, 8, 0xFF, 18, GetColor()); }
    int GetEndCapStyle() const { return Field(m_endCap, 0, 7, 16, GetLineStyle0()); }
    int GetEndCapWeight() const { return Field(m_endCap, 3, 0x1F, 17, GetWeight()); }
    int GetEndCapColor() const { return Field(m_endCap, 8, 0xFF, 18, GetColor()); }
    int GetJointStyle() const { return Field(m_joint, 0, 7, 16, GetLineStyle0()); }
    int GetJointWeight() const { return Field(m_joint, 3, 0x1F, 17, GetWeight()); }
    int GetJointColor() const { return Field(m_joint, 8, 0xFF, 18, GetColor()); }
    BOOL IsOriginCapLine() const { return (m_originCap >> 21) & 1; }
    BOOL IsOriginCapOutArc() const { return (m_originCap >> 20) & 1; }
    BOOL IsOriginCapInArc() const { return (m_originCap >> 19) & 1; }
    BOOL IsEndCapLine() const { return (m_endCap >> 21) & 1; }
    BOOL IsEndCapOutArc() const { return (m_endCap >> 20) & 1; }
    BOOL IsEndCapInArc() const { return (m_endCap >> 19) & 1; }
    BOOL IsJointLine() const { return (m_joint >> 21) & 1; }
    double GetOriginCapAngle() const { return m_originCapAngle; }
    double GetEndCapAngle() const { return m_endCapAngle; }
    BOOL IsClosed() const { return m_flags & 1; }
    BOOL IsFilled() const { return (m_flags >> 1) & 1; }
    int GetFillColor() const { return IsFilled() ? m_fillColor : 0; }

    double m_originCapAngle = 0;
    double m_endCapAngle = 0;
    CBoundedArray<unsigned char, 3> m_bytes;
    unsigned char m_lineCount = 0;
    unsigned char m_pointCount = 0;
    unsigned short m_word = 0;
    unsigned char m_fillColor = 0;
    unsigned char m_flags = 0;
    CBoundedArray<unsigned char, 11> m_reserved;
    int32_t m_originCap = 0;
    int32_t m_endCap = 0;
    int32_t m_joint = 0;
    CBoundedArray<unsigned char, 20> m_data;
    CIsffLong m_long;
    TArray<LineDef> m_lines;
    TArray<MLPoint> m_points;
    TArray<MLBreak> m_breaks;

private:
    int GetLineStyle0() const { return CDispHeader::GetLineStyle(); }
    static void SetBit(int32_t& word, int bit, BOOL on) {
        word = static_cast<int32_t>((static_cast<uint32_t>(word) & ~(1u << bit)) | ((on ? 1u : 0u) << bit));
    }
    // The override bit := flag; the field := the value with it, else `cleared`.
    static void SetField(int32_t& word, int shift, int mask, int overrideBit, BOOL override, int value, int cleared);
    static int Field(int32_t word, int shift, int mask, int overrideBit, int own) {
        return ((word >> overrideBit) & 1) ? (word >> shift) & mask : own;
    }
};
