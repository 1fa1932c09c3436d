// The record headers of V7 design-file elements and the value types the element classes share.
//
// Every record is a CRecHeader (header word, words to follow, units-of-resolution factor); graphic
// records add a range (CElHeader) and displayable ones the display header with attribute linkages
// (CDispHeader). Coordinates are held in design units; the streams scale them by the units of
// resolution.
#pragma once

#include "v7/isffarray.h"

#include "geometry/matrix.h"
#include "geometry/vertex.h"

#include <gxarena.h>

#include <afx.h>

#include <cstdint>
#include <list>

class CIsffStream;
class CIsffOutStream;
class CDispHeader;
class CBaseAttrib;

// One 32-bit field of an element: stored integer coordinates, packed flag words and angles in
// 1/360000 degree, two's complement or (sweeps) sign and magnitude.
class CIsffLong {
public:
    CIsffLong(int32_t value = 0) : m_value(value) {}
    void Set(int32_t value) { m_value = value; }
    int32_t Get() const { return m_value; }
    operator int32_t() const { return m_value; }

    // trunc(radians in 1/360000 degree); not finite or outside 32 bits: FILTER_ERR_VALUE.
    void FromRadians(double radians);
    // The magnitude of FromRadians with bit 31 set for a negative angle.
    void FromSignedRadians(double radians);
    // A double already in units of resolution, through StoredInteger.
    void FromDouble(double value);
    double ToRadians() const;
    // Sign and magnitude; a non-zero result of magnitude at most 1e-7 becomes +-1e-7.
    double SignedAngleToRadians() const;

private:
    int32_t m_value;
};

// An integer point in units of resolution.
class CLPoint {
public:
    void Set(int32_t x, int32_t y, int32_t z) {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    int32_t m_x = 0, m_y = 0, m_z = 0;
};

class CLPoint2D {
public:
    void Set(int32_t x, int32_t y) {
        m_x = x;
        m_y = y;
    }
    int32_t m_x = 0, m_y = 0;
};

// A point in design units.
struct DPoint3 {
    double x = 0, y = 0, z = 0;

    DPoint3() = default;
    DPoint3(double px, double py, double pz) : x(px), y(py), z(pz) {}
    explicit DPoint3(const CVertex& v) : x(v.GetX()), y(v.GetY()), z(v.GetZ()) {}
    CVertex ToVertex() const { return CVertex(x, y, z); }
};

// The quaternion a 3D rotation was read as, and the matrix it gave: written back as read while the
// matrix is unchanged (a quaternion that is not of unit length gives no matrix it could be
// computed back from).
struct CStoredQuaternion {
    int32_t q[4] = {0, 0, 0, 0};
    double m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    bool valid = false;

    void Set(const int32_t stored[4], const double matrix[9]);
    bool Matches(const double matrix[9]) const;
};

// A 3x3 rotation held row by row, the transpose of the host's upper-left block, and the angle a 2D
// file stores in its place.
class CIsffRotation {
public:
    CIsffRotation();

    // The transposed upper-left 3x3 of a host matrix; an empty holder leaves the rotation.
    void FromMatrix(const CHMatrix& matrix);
    // A host matrix whose x, y and z axes are the columns of the held array, origin zero.
    CHMatrix ToMatrix() const;
    // The 2D angle and the matrix of a rotation by it about z.
    void SetAngle2D(int32_t angle);
    // The 2D angle in radians.
    double GetAngle2D() const { return m_angle.ToRadians(); }

    double m[9];
    CIsffLong m_angle;
    CStoredQuaternion m_stored;
};

// A text field with a fixed maximum length.
class CIsffString {
public:
    explicit CIsffString(int maxLength) : m_max(maxLength) {}
    // Keeps the first maximum-many characters.
    void Set(const CString& text) { m_text = text.Left(m_max); }
    const CString& Get() const { return m_text; }
    int GetMax() const { return m_max; }

private:
    CString m_text;
    int m_max;
};

// The length record of a complex header: a word count and the stream position just after that word.
class CComplexInfo {
public:
    long GetByteLength() const { return m_position + 2L * m_words; }
    void Set(unsigned short words, long position) {
        m_words = words;
        m_position = position;
    }

    unsigned short m_words = 0;
    long m_position = 0;
};

// ---- record headers -----------------------------------------------------------------------------

class CRecHeader {
public:
    CRecHeader() = default;
    CRecHeader(const CRecHeader& other) = default;
    CRecHeader& operator=(const CRecHeader& other) = default;
    virtual ~CRecHeader();

    // Elements made with new come from the thread's current arena (the loader sets its own while it
    // reads a large file), else from the heap; delete gives each back where it came from.
    static void* operator new(size_t bytes) { return gx::Arena::AllocateTagged(gx::Arena::Current(), bytes); }
    static void operator delete(void* block) { gx::Arena::FreeTagged(block); }

    // The element as a display header, or null.
    virtual CDispHeader* GetDispHeader();
    // Writes the record with the layout of its type (nothing for a bare record header).
    virtual void Write(CIsffOutStream& out);

    unsigned GetHeaderWord() const { return m_header; }
    void SetHeaderWord(unsigned word) { m_header = word & 0xFFFF; }
    int GetType() const { return (m_header >> 8) & 0x7F; }
    int GetLevel() const { return m_header & 0x3F; }
    int IsComplex() const { return (m_header >> 7) & 1; }
    int IsDeleted() const { return (m_header >> 15) & 1; }
    void SetType(int type) { m_header = (m_header & ~0x7F00u) | ((type & 0x7Fu) << 8); }
    void SetLevel(int level) { m_header = (m_header & ~0x3Fu) | (level & 0x3Fu); }
    void SetComplex(int complex) { m_header = (m_header & ~0x80u) | ((complex & 1u) << 7); }
    void SetDeleted(int deleted) { m_header = (m_header & ~0x8000u) | ((deleted & 1u) << 15); }

    const CComplexInfo& GetWordsToFollow() const { return m_wordsToFollow; }
    void SetWordsToFollow(unsigned short words, long position) { m_wordsToFollow.Set(words, position); }
    // The stream position where the record ends.
    long GetEndPosition() const { return m_wordsToFollow.GetByteLength(); }

    double GetUorFactor() const { return m_uorFactor; }
    void SetUorFactor(double factor) { m_uorFactor = factor; }

protected:
    unsigned m_header = 1; // level 1
    CComplexInfo m_wordsToFollow;
    double m_uorFactor = 1.0;
};

class CElHeader : public CRecHeader {
public:
    CElHeader() = default;
    explicit CElHeader(const CRecHeader& header) : CRecHeader(header) {}
    CElHeader(const CElHeader& other) = default;
    CElHeader& operator=(const CElHeader& other) = default;

    void Write(CIsffOutStream& out) override;

    void SetRange(const CVertex& low, const CVertex& high);
    CVertex GetRangeLow() const { return CVertex(m_range[0], m_range[1], m_range[2]); }
    CVertex GetRangeHigh() const { return CVertex(m_range[3], m_range[4], m_range[5]); }

    // low x, y, z, high x, y, z in design units.
    double m_range[6] = {0, 0, 0, 0, 0, 0};
};

class CDispHeader : public CElHeader {
public:
    CDispHeader() = default;
    explicit CDispHeader(const CRecHeader& header) : CElHeader(header) {}
    // Copies every field; the linkages are copied deeply (each element owns its own).
    CDispHeader(const CDispHeader& other);
    CDispHeader& operator=(const CDispHeader& other);
    ~CDispHeader() override;

    CDispHeader* GetDispHeader() override { return this; }
    void Write(CIsffOutStream& out) override;
    // A new element of the same class (see each class), or null.
    virtual CDispHeader* Clone() const { return nullptr; }

    int GetColor() const { return (m_symbology >> 8) & 0xFF; }
    void SetColor(int color) { m_symbology = static_cast<unsigned short>((m_symbology & 0x00FF) | ((color & 0xFF) << 8)); }
    int GetLineStyle() const { return m_symbology & 7; }
    void SetLineStyle(int style) { m_symbology = static_cast<unsigned short>((m_symbology & ~7) | (style & 7)); }
    int GetWeight() const { return (m_symbology >> 3) & 0x1F; }
    void SetWeight(int weight) {
        m_symbology = static_cast<unsigned short>((m_symbology & ~0xF8) | ((weight & 0x1F) << 3));
    }
    void SetSymbology(int style, int weight, int color) {
        SetLineStyle(style);
        SetWeight(weight);
        SetColor(color);
    }
    unsigned short GetSymbology() const { return m_symbology; }
    unsigned GetProperties() const { return m_properties; }
    void SetProperties(unsigned properties) { m_properties = properties & 0xFFFF; }
    void SetNewFlag(int on) { SetPropertyBit(9, on); }
    void SetNonSnappable(int on) { SetPropertyBit(14, on); }
    int GetClass() const { return m_properties & 0xF; }
    void SetClass(int cls) { m_properties = (m_properties & ~0xFu) | (cls & 0xFu); }

    // Takes ownership: sets properties bit 11, adds the low 8 bits of the linkage's words to the
    // total and appends it.
    void AddLinkage(CBaseAttrib* linkage);
    const std::list<CBaseAttrib*>& GetLinkages() const { return m_linkages; }
    int GetLinkageWords() const { return m_linkageWords; }

    std::list<CBaseAttrib*> m_linkages;
    int m_linkageWords = 0;
    unsigned short m_graphicGroup = 0;
    unsigned short m_attrIndex = 0;
    long m_writePosition = 0;
    unsigned m_properties = 0;
    unsigned short m_symbology = 0;

private:
    void SetPropertyBit(int bit, int on) { m_properties = (m_properties & ~(1u << bit)) | ((on ? 1u : 0u) << bit); }
    void CopyLinkages(const CDispHeader& other);
    void FreeLinkages();
};
