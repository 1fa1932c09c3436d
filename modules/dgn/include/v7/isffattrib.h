// Attribute linkages: the tagged records after an element's body. The element owns them
// (CDispHeader::AddLinkage); readers turn each linkage found into one of these classes.
#pragma once

#include "v7/isffelem.h"

#include <list>

inline constexpr unsigned short FILL_LINKAGE_ID = 65;
inline constexpr unsigned short PATTERN_LINKAGE_ID = 32040;
inline constexpr unsigned short ASSOC_LINKAGE_ID = 32047;
inline constexpr unsigned short RASTER_REFERENCE_LINKAGE_ID = 21080;
inline constexpr unsigned char USER_DATA_LINKAGE = 0x10;

class CBaseAttrib {
public:
    // A user-data linkage of `words` words after its first word.
    CBaseAttrib(unsigned char words, unsigned short userId)
        : m_linkFlags(USER_DATA_LINKAGE), m_linkWords(words), m_userId(userId) {}
    CBaseAttrib(const CBaseAttrib& other) = default;
    virtual ~CBaseAttrib();

    // The bytes the linkage occupies (2 + 2 x LinkWords).
    int GetByteSize() const { return 2 + 2 * m_linkWords; }

    unsigned char m_linkFlags;
    unsigned char m_linkWords;
    unsigned short m_userId;
};

class CFillAttrib : public CBaseAttrib {
public:
    // The linkage the writer makes: 7 words, user id 65, fill info 2, 8, 1, 0.
    CFillAttrib();
    explicit CFillAttrib(const CBaseAttrib& header);

    void SetFillColor(int color) { m_fillColor = static_cast<unsigned char>(color); }
    int GetFillColor() const { return m_fillColor; }

    CBoundedArray<unsigned char, 4> m_fillInfo;
    unsigned char m_fillColor = 0;
    CBoundedArray<unsigned char, 7> m_reserved;
};

class CPatternAttrib : public CBaseAttrib {
public:
    enum : unsigned {
        SPACING1 = 0x1,
        ANGLE1 = 0x2,
        SPACING2 = 0x4,
        ANGLE2 = 0x8,
        SCALE = 0x10,
        TOLERANCE = 0x20,
        PATTERN_VALUE = 0x40,
        SYMBOLOGY = 0x380,
        ROTATION = 0x800,
        ORIGIN = 0x1000,
    };

    // The linkage the writer starts from: 4 words, user id 32040, no field.
    CPatternAttrib();
    explicit CPatternAttrib(const CBaseAttrib& header);

    // Switching a field on sets its flag bits, stores the value and adds its words to LinkWords;
    // switching it off clears the bits and takes the words away (modulo 256).
    void SetSpacing1(BOOL on, double value);
    void SetAngle1(BOOL on, double value);
    void SetSpacing2(BOOL on, double value);
    void SetAngle2(BOOL on, double value);
    void SetScale(BOOL on, double value);
    void SetOrigin(BOOL on, const CVertex& origin);
    void SetSymbology(BOOL on, int style, int weight, int color);

    unsigned short m_modifiers = 0;
    unsigned short m_patternFlags = 0;
    double m_spacing1 = 0, m_angle1 = 0, m_spacing2 = 0, m_angle2 = 0, m_scale = 0;
    unsigned short m_symbology = 0;
    CIsffRotation m_rotation;
    DPoint3 m_origin;
    int32_t m_tolerance = 0;
    int32_t m_patternValue = 0;
    int32_t m_trailingWord = 0;

private:
    void Switch(unsigned bits, BOOL on, int words);
    // Switch, then the field takes the value when switched on.
    template <class T>
    void SwitchField(unsigned bits, BOOL on, int words, T& field, const T& value) {
        Switch(bits, on, words);
        if (on) field = value;
    }
};

class CAssocAttrib : public CBaseAttrib {
public:
    explicit CAssocAttrib(const CBaseAttrib& header) : CBaseAttrib(header) {}
    int32_t m_assocId = 0;
};

class CRasterReferenceAttrib : public CBaseAttrib {
public:
    explicit CRasterReferenceAttrib(const CBaseAttrib& header) : CBaseAttrib(header) {}
    CBoundedArray<unsigned char, 6> m_rasterInfo;
    double m_values[2] = {0, 0};
    CBoundedArray<unsigned char, 118> m_rasterData;
};

// A database linkage (no user-data bit): read and dropped.
class CDMRSAttrib : public CBaseAttrib {
public:
    explicit CDMRSAttrib(const CBaseAttrib& header) : CBaseAttrib(header) {}
    unsigned short m_words[2] = {0, 0};
};

// Any other user-data linkage: its body bytes as read.
class CUnknownAttrib : public CBaseAttrib {
public:
    explicit CUnknownAttrib(const CBaseAttrib& header) : CBaseAttrib(header) {}
    TArray<unsigned char> m_data;
};

// The first linkage of the list with the user id, or null.
CBaseAttrib* FindAttribLinkage(const std::list<CBaseAttrib*>& linkages, unsigned short userId);
// A copy of a linkage of any of the classes above.
CBaseAttrib* CopyAttribLinkage(const CBaseAttrib* linkage);
