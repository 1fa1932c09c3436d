// The colour table and palettes, named levels, level symbology and the end-of-design marker.
#pragma once

#include "v7/isffelem.h"

#include "drawingpalette.h"

// The number of colours of DGN colour tables and palettes.
inline constexpr int DGN_PALETTE_SIZE = 255;
int GetPaletteSize();

// The default DGN colour table: a logical palette (version 0x300) of 255 entries.
const LOGPALETTE& GetDefaultDgnColorTable();
#define kDefaultDgnColorTable (GetDefaultDgnColorTable())

// A palette made from the default DGN colour table.
class CDgnPalette : public CDrawingPalette {
public:
    CDgnPalette();
    ~CDgnPalette() override;
};

// A DGN palette whose entries a reader replaces with a file's colour table.
class CDgnPaletteEx : public CDgnPalette {
public:
    CDgnPaletteEx();
    ~CDgnPaletteEx() override;
};

// Type 5 level 1: the colour table's head (the exporter writes the colours after it).
class CIsffColorMap : public CDispHeader {
public:
    explicit CIsffColorMap(COLORREF background);
    explicit CIsffColorMap(const CRecHeader& header);

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(COLORREF color) { m_backgroundColor = color & 0xFFFFFF; }
    const CString& GetComment() const { return m_comment; }
    // The screen value stored after the colours (25 in a new table).
    unsigned short GetScreenFlag() const { return m_secondWord; }

    unsigned short m_screenFlag = 0;
    COLORREF m_backgroundColor = 0;
    unsigned short m_secondWord = 25;
    CString m_comment;
};

// Type 66 level 6: names and comments of levels (or of level groups).
class CIsffNamedLevel : public CDispHeader {
public:
    struct LevelDefinition {
        unsigned short m_levelNumber = 0;
        CIsffString m_name{16};
        CBoundedArray<unsigned char, 18> m_reserved1;
        CIsffString m_comment{32};
        CBoundedArray<unsigned char, 34> m_reserved2;
        unsigned short m_levelWord = 0;
    };
    struct GroupDefinition {
        CIsffString m_name{16};
        CBoundedArray<unsigned char, 18> m_reserved;
        unsigned short m_groupWord1 = 0;
        unsigned short m_groupWord2 = 0;
    };

    CIsffNamedLevel();
    explicit CIsffNamedLevel(const CRecHeader& header) : CDispHeader(header) {}

    void Write(CIsffOutStream& out) override;
    CDispHeader* Clone() const override { return new CIsffNamedLevel(*this); }
    void Read(CIsffStream& in);

    void SetGroupMode(int on) { m_flags = static_cast<unsigned short>((m_flags & ~1u) | (on ? 1u : 0u)); }
    // The count and the size of the level list (new definitions empty).
    void SetLevelCount(int count);
    void SetLevelNumber(int index, int number) { m_levels[index].m_levelNumber = static_cast<unsigned short>(number); }
    void SetLevelFlags(int index, int value) { m_levels[index].m_levelWord = static_cast<unsigned short>(value); }
    void SetLevelName(int index, const CString& name) { m_levels[index].m_name.Set(name); }
    void SetLevelComment(int index, const CString& comment) { m_levels[index].m_comment.Set(comment); }

    CBoundedArray<unsigned char, 2> m_appType;
    unsigned short m_flags = 0;
    unsigned short m_levelCount = 0;
    TArray<LevelDefinition> m_levels;
    unsigned short m_groupCount = 0;
    TArray<GroupDefinition> m_groups;
    TArray<unsigned char> m_tail;
};

// One level's symbology word: style bits 0-2, weight 3-7, colour 8-15.
struct Symbology {
    unsigned short m_word = 0;
};

// Type 10: one symbology per level (record header only).
class CIsffLevelSymbology : public CRecHeader {
public:
    explicit CIsffLevelSymbology(const CRecHeader& header) : CRecHeader(header) {}
    CIsffLevelSymbology(const CIsffLevelSymbology& other) = default;

    void Write(CIsffOutStream& out) override;
    void Read(CIsffStream& in);

    // The in-use flag (bit 0 of the flag word).
    void SetEnabled(int on) { m_flags = (m_flags & ~1) | (on ? 1 : 0); }
    BOOL IsEnabled() const { return m_flags & 1; }

    CBoundedArray<unsigned char, 20> m_reserved;
    int32_t m_flags = 0;
    CBoundedArray<Symbology, 64> m_symbologies;
};

// The end-of-design marker: header word 0xFFFF.
class CIsffTermination : public CDispHeader {
public:
    CIsffTermination() { SetHeaderWord(0xFFFF); }
};
