#include "v7/isfftables.h"

#include "v7/isffstream.h"

#include <array>

namespace {

// The default colour table, built once.
struct DefaultTable {
    WORD version = 0x300;
    WORD count = DGN_PALETTE_SIZE;
    std::array<PALETTEENTRY, DGN_PALETTE_SIZE> entries;

    DefaultTable() {
        static const BYTE head[15][3] = {{255, 255, 255}, {0, 0, 255},     {0, 255, 0},   {255, 0, 0},
                                         {255, 255, 0},   {255, 0, 255},   {255, 127, 0}, {0, 255, 255},
                                         {64, 64, 64},    {192, 192, 192}, {254, 0, 96},  {160, 224, 0},
                                         {0, 254, 160},   {128, 0, 160},   {176, 176, 176}};
        for (int i = 0; i < 15; ++i)
            entries[i] = {head[i][0], head[i][1], head[i][2], 0};
        for (int k = 0; k < 15; ++k) {
            const BYTE l = static_cast<BYTE>(240 - 15 * k), o = static_cast<BYTE>(122 - 5 * k);
            const BYTE block[8][3] = {{0, l, l}, {l, l, l}, {0, 0, l}, {0, l, 0}, {l, 0, 0}, {l, l, 0}, {l, 0, l}, {l, o, 0}};
            for (int j = 0; j < 16; ++j) {
                const BYTE* c = block[j % 8];
                entries[15 + 16 * k + j] = {c[0], c[1], c[2], 0};
            }
        }
        entries[254] = {192, 192, 192, 0};
    }
};
static_assert(sizeof(DefaultTable) == 4 + DGN_PALETTE_SIZE * sizeof(PALETTEENTRY));

} // namespace

int GetPaletteSize() {
    return DGN_PALETTE_SIZE;
}

const LOGPALETTE& GetDefaultDgnColorTable() {
    static const DefaultTable table;
    return *reinterpret_cast<const LOGPALETTE*>(&table);
}

CDgnPalette::CDgnPalette() : CDrawingPalette(&kDefaultDgnColorTable) {}
CDgnPalette::~CDgnPalette() = default;
CDgnPaletteEx::CDgnPaletteEx() = default;
CDgnPaletteEx::~CDgnPaletteEx() = default;

// ---- colour table -------------------------------------------------------------------------------

CIsffColorMap::CIsffColorMap(COLORREF background)
    : m_backgroundColor(background & 0xFFFFFF), m_comment("user attached from dialog") {
    SetType(5);
    SetLevel(1);
    while (m_comment.GetLength() < 64)
        m_comment += ' ';
}

CIsffColorMap::CIsffColorMap(const CRecHeader& header) : CIsffColorMap(COLORREF(0)) {
    static_cast<CRecHeader&>(*this) = header;
}

void CIsffColorMap::Write(CIsffOutStream& out) {
    out.WriteColorMap(*this);
}

void CIsffColorMap::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    m_screenFlag = in.ReadWord();
    BYTE r = in.ReadByte(), g = in.ReadByte(), b = in.ReadByte();
    m_backgroundColor = RGB(r, g, b);
}

void CIsffOutStream::WriteColorMap(CIsffColorMap& map) {
    WriteRecordHeader(map);
    WriteDispHeader(map);
    WriteWord(map.m_screenFlag);
    WriteByte(GetRValue(map.m_backgroundColor));
    WriteByte(GetGValue(map.m_backgroundColor));
    WriteByte(GetBValue(map.m_backgroundColor));
}

// ---- named levels -------------------------------------------------------------------------------

CIsffNamedLevel::CIsffNamedLevel() {
    SetType(66);
    SetLevel(6);
}

void CIsffNamedLevel::SetLevelCount(int count) {
    m_levelCount = static_cast<unsigned short>(count);
    m_levels.SetSize(count);
}

void CIsffNamedLevel::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteDispHeader(*this);
    out.WriteBytes(m_appType.GetData(), 2);
    out.WriteWord(m_flags);
    if (m_flags & 1) {
        const INT_PTR count = std::min<INT_PTR>(m_groupCount, m_groups.GetSize());
        out.WriteWord(static_cast<unsigned short>(count));
        for (INT_PTR i = 0; i < count; ++i) {
            const GroupDefinition& g = m_groups[i];
            out.WriteFixedString(g.m_name.Get(), 16);
            out.WriteBytes(g.m_reserved.GetData(), 18);
            out.WriteWord(g.m_groupWord1);
            out.WriteWord(g.m_groupWord2);
        }
    } else {
        const INT_PTR count = std::min<INT_PTR>(m_levelCount, m_levels.GetSize());
        out.WriteWord(static_cast<unsigned short>(count));
        for (INT_PTR i = 0; i < count; ++i) {
            const LevelDefinition& l = m_levels[i];
            out.WriteWord(l.m_levelNumber);
            out.WriteFixedString(l.m_name.Get(), 16);
            out.WriteBytes(l.m_reserved1.GetData(), 18);
            out.WriteFixedString(l.m_comment.Get(), 32);
            out.WriteBytes(l.m_reserved2.GetData(), 34);
            out.WriteWord(l.m_levelWord);
        }
    }
    out.WriteLinkages(*this);
}

void CIsffNamedLevel::Read(CIsffStream& in) {
    in.ReadDispHeader(*this);
    in.ReadBytes(m_appType.GetData(), 2);
    m_flags = in.ReadWord();
    if (m_flags & 1) {
        int count = in.Fitting(in.ReadWord(), 38);
        m_groupCount = static_cast<unsigned short>(count);
        m_groups.SetSize(count);
        for (int i = 0; i < count; ++i) {
            GroupDefinition& g = m_groups[i];
            g.m_name.Set(in.ReadFixedString(16));
            in.ReadBytes(g.m_reserved.GetData(), 18);
            g.m_groupWord1 = in.ReadWord();
            g.m_groupWord2 = in.ReadWord();
        }
    } else {
        int count = in.Fitting(in.ReadWord(), 104);
        m_levelCount = static_cast<unsigned short>(count);
        m_levels.SetSize(count);
        for (int i = 0; i < count; ++i) {
            LevelDefinition& l = m_levels[i];
            l.m_levelNumber = in.ReadWord();
            l.m_name.Set(in.ReadFixedString(16));
            in.ReadBytes(l.m_reserved1.GetData(), 18);
            l.m_comment.Set(in.ReadFixedString(32));
            in.ReadBytes(l.m_reserved2.GetData(), 34);
            l.m_levelWord = in.ReadWord();
        }
    }
    in.ReadRest(m_tail);
}

// ---- level symbology ----------------------------------------------------------------------------

void CIsffLevelSymbology::Write(CIsffOutStream& out) {
    out.WriteRecordHeader(*this);
    out.WriteBytes(m_reserved.GetData(), 20);
    out.WriteIsffLong(m_flags);
    for (INT_PTR i = 0; i < 64; ++i)
        out.WriteWord(m_symbologies[i].m_word);
}

void CIsffLevelSymbology::Read(CIsffStream& in) {
    in.ReadBytes(m_reserved.GetData(), 20);
    m_flags = in.ReadIsffLong();
    for (INT_PTR i = 0; i < 64; ++i)
        m_symbologies[i].m_word = in.ReadWord();
}
