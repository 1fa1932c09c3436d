// The design-file header with its views and units (type 9), the application settings block
// (type 66 level 9), tag sets (type 66 level 24) and tags (type 37).
#pragma once

#include "v7/isffelem.h"

// One view of the design-file header (118 bytes).
class CIsffViewInfo {
public:
    CIsffViewInfo();

    unsigned short m_flags = 0;
    CBoundedArray<unsigned short, 4> m_levels;
    DPoint3 m_origin;
    DPoint3 m_delta;
    double m_rotation[9];
    double m_conversion = 0;
    int32_t m_activeZ = 0;
};

// Type 9: the design-file header. Bit 7 of its header word is the file's 3D flag.
class CIsffSettings : public CElHeader {
public:
    explicit CIsffSettings(const CRecHeader& header) : CElHeader(header) {}

    void Write(CIsffOutStream& out) override;
    // Reads the units first, makes their product the stream's units of resolution, then the rest.
    void Read(CIsffStream& in);

    // Units of resolution per master unit.
    double GetUorPerMaster() const { return static_cast<double>(m_subunitsPerMaster) * m_uorPerSubunit; }
    const CIsffViewInfo& GetViewInfo(int n) const { return m_views[n]; }
    CIsffViewInfo& GetViewInfo(int n) { return m_views[n]; }
    void SetSubunitsPerMaster(int32_t n) { m_subunitsPerMaster = n; }
    void SetUorPerSubunit(int32_t n) { m_uorPerSubunit = n; }
    // At most two characters are kept.
    void SetMasterUnitName(const CString& name) { m_masterUnitName.Set(name); }
    void SetSubUnitName(const CString& name) { m_subUnitName.Set(name); }
    int32_t GetSubunitsPerMaster() const { return m_subunitsPerMaster; }
    int32_t GetUorPerSubunit() const { return m_uorPerSubunit; }
    // In lower case and without blanks, as it is read; written as the file held it while it names
    // the same unit.
    const CString& GetMasterUnitName() const { return m_masterUnitName.Get(); }
    const CString& GetSubUnitName() const { return m_subUnitName.Get(); }

    unsigned short m_word28 = 0;
    double m_double30 = 0;
    int32_t m_long38 = 0;
    unsigned short m_word42 = 0;
    CBoundedArray<unsigned char, 2> m_bytes44;
    CBoundedArray<CIsffViewInfo, 8> m_views;
    CIsffViewInfo m_auxView;
    int32_t m_long1108 = 0;
    int32_t m_subunitsPerMaster = 0;
    int32_t m_uorPerSubunit = 0;
    CIsffString m_masterUnitName{2};
    CIsffString m_subUnitName{2};
    // The master unit's name as the file held it (its case and blanks).
    CString m_storedMasterUnitName;
    double m_doubles1124[6] = {0, 0, 0, 0, 0, 0};
    int32_t m_ranges1172[3] = {0, 0, 0};
    CBoundedArray<signed char, 4> m_bytes1184;
    unsigned short m_activeSymbology = 0;
    CBoundedArray<signed char, 4> m_bytes1190;
    double m_double1194 = 0;
    CBoundedArray<signed char, 8> m_bytes1202;
    unsigned short m_words1210[3] = {0, 0, 0};
    DPoint3 m_point1216;
    DPoint3 m_point1228;
    DPoint3 m_globalOrigin;
    TArray<unsigned char> m_tail;
};

// An extended view record of the application settings block (120 bytes).
class CExtViewInfo {
public:
    int32_t m_range = 0;
    unsigned short m_words[2] = {0, 0};
    double m_value = 0;
    CBoundedArray<short, 52> m_data;
};

// Type 66 level 9: the application settings block (read only; written back as read).
class CIsffMsTcb : public CDispHeader {
public:
    explicit CIsffMsTcb(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    const CString& GetFileName() const { return m_fileName.Get(); }

    double m_doubles[2] = {0, 0};
    CBoundedArray<CExtViewInfo, 8> m_views;
    CIsffString m_fileName{50};
    TArray<unsigned char> m_body;
};

// A tag definition of a tag set.
struct TagDefinition {
    CString m_name;
    unsigned short m_tagId = 0;
    CString m_prompt;
    unsigned short m_valueType = 0; // 1 text, 2 16-bit, 3 32-bit integer, 4 double
    CBoundedArray<unsigned char, 5> m_bytes;
    CString m_defaultText;
    double m_defaultNumber = 0;
};

// Type 66 level 24: a tag set definition (read only; written back as read).
class CIsffTagSet : public CDispHeader {
public:
    explicit CIsffTagSet(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    int GetTagCount() const { return static_cast<int>(m_definitions.GetSize()); }
    int32_t GetSetId() const { return m_setId; }
    const CString& GetSetName() const { return m_setName; }
    const TagDefinition& GetTagDefinition(int index) const { return m_definitions.GetAt(index); }

    CBoundedArray<unsigned char, 8> m_head;
    unsigned short m_tagCount = 0;
    CBoundedArray<unsigned char, 2> m_bytes;
    CString m_setName;
    CString m_secondName;
    TArray<TagDefinition> m_definitions;
    CBoundedArray<unsigned char, 4> m_bytes2;
    CIsffLong m_setId;
    TArray<unsigned char> m_tail;
    TArray<unsigned char> m_body;
};

// Type 37: a tag value (read only; written back as read).
class CIsffTag : public CDispHeader {
public:
    explicit CIsffTag(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    // A new text made from the tag's record header (empty body).
    CDispHeader* Clone() const override;
    void Read(CIsffStream& in);

    // The id of the element the tag is attached to.
    int32_t GetTargetId() const { return m_long; }
    int32_t GetSetId() const { return m_setId; }
    int GetTagId() const { return m_tagId; }
    int GetValueType() const { return m_valueType; }
    const CString& GetStringValue() const { return m_stringValue; }
    int32_t GetIntValue() const { return m_intValue; } // types 2 (16-bit) and 3 (32-bit)
    double GetDoubleValue() const { return m_doubleValue; }
    CVertex GetOrigin() const { return CVertex(m_origin.m_x, m_origin.m_y, m_origin.m_z); }
    CVertex GetOffset() const { return m_offset.ToVertex(); }
    CHMatrix GetRotation() const { return m_rotation.ToMatrix(); }
    int GetFontNumber() const { return m_fontNumber; }
    int GetJustification() const { return m_justification; }
    double GetLengthMultiplier() const { return m_lengthMultiplier; }
    double GetHeightMultiplier() const { return m_heightMultiplier; }
    BOOL IsVisible() const { return (m_tagFlags & 4) == 0; }

    CIsffLong m_long;
    CBoundedArray<unsigned char, 2> m_bytes1;
    unsigned char m_tagFlags = 11;
    unsigned char m_byte = 0;
    CLPoint m_origin;
    DPoint3 m_offset;
    CIsffLong m_setId;
    unsigned short m_tagId = 0;
    unsigned short m_valueType = 0;
    CBoundedArray<unsigned char, 32> m_bytes32;
    double m_lengthMultiplier = 0;
    double m_heightMultiplier = 0;
    CIsffRotation m_rotation;
    CBoundedArray<unsigned char, 12> m_bytes12;
    unsigned char m_fontNumber = 0;
    unsigned char m_justification = 0;
    CBoundedArray<unsigned char, 4> m_bytes4;
    CBoundedArray<unsigned char, 2> m_bytes2a;
    CBoundedArray<unsigned char, 2> m_bytes2b;
    CString m_stringValue;
    CIsffLong m_intValue;
    double m_doubleValue = 0;
    double m_multiplierScale = 0.006;
    TArray<unsigned char> m_tail;
    TArray<unsigned char> m_body;
};
