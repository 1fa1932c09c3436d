#include "bridge/br2colormap.h"

#include "dwgdb/dwgdb.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

constexpr uint8_t kUnusable = 0x01; // flag bit 0: the entry takes no part in matching

std::array<uint8_t, 4 * BR2ColorMap::kColors> MakeDefaultTable() {
    std::array<uint8_t, 4 * BR2ColorMap::kColors> table{};
    auto set = [&](int index, int r, int g, int b, uint8_t flag = 0) {
        table[4 * index] = static_cast<uint8_t>(r);
        table[4 * index + 1] = static_cast<uint8_t>(g);
        table[4 * index + 2] = static_cast<uint8_t>(b);
        table[4 * index + 3] = flag;
    };
    constexpr uint32_t kFirst[15] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00,
                                     0xFF00FF, 0xFF7F00, 0x00FFFF, 0x404040, 0xC0C0C0,
                                     0xFE0060, 0xA0E000, 0x00FEA0, 0x8000A0, 0xB0B0B0};
    for (int i = 0; i < 15; ++i)
        set(i, (kFirst[i] >> 16) & 0xFF, (kFirst[i] >> 8) & 0xFF, kFirst[i] & 0xFF);
    // Each brightness v from 240 down in steps of 15 covers sixteen entries: eight colours twice.
    for (int i = 15; i <= 253; ++i) {
        const int k = (i - 15) / 16;
        const int v = 240 - 15 * k;
        switch ((i - 15) % 8) {
        case 0:
            set(i, 0, v, v);
            break;
        case 1:
            set(i, v, v, v);
            break;
        case 2:
            set(i, 0, 0, v);
            break;
        case 3:
            set(i, 0, v, 0);
            break;
        case 4:
            set(i, v, 0, 0);
            break;
        case 5:
            set(i, v, v, 0);
            break;
        case 6:
            set(i, v, 0, v);
            break;
        default:
            set(i, v, 122 - 5 * k, 0);
            break;
        }
    }
    set(254, 0xC0, 0xC0, 0xC0, kUnusable);
    set(255, 0, 0, 0, kUnusable);
    return table;
}

const std::array<uint8_t, 4 * BR2ColorMap::kColors> g_defaultTable = MakeDefaultTable();

// The DWG palette index nearest to the colour (r, g, b): the lowest index wins a tie, and the
// search ends at an exact match.
int NearestPaletteIndex(int r, int g, int b) {
    const TkPaletteEntry* palette = TkColorPalette();
    int best = 0;
    long bestDistance = LONG_MAX;
    for (int i = 0; i < BR2ColorMap::kColors; ++i) {
        if (palette[i].flags & kUnusable) continue;
        const long dr = r - palette[i].red, dg = g - palette[i].green, db = b - palette[i].blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return best;
}

} // namespace

const uint8_t* BR2ColorMap::DefaultColorTable() {
    return g_defaultTable.data();
}

void BR2ColorMap::BuildDefaultColorMap() {
    BuildColorMap(kColors, g_defaultTable.data());
}

void BR2ColorMap::BuildColorMap(uint32_t count, const uint8_t* table) {
    if (!table) count = 0;
    // The table as it is used (the default's entries past the count) and the palette it is matched
    // against. Most designs carry the default table and every conversion builds the map for that at
    // least once: the last map built on the thread serves the same table and palette again.
    struct Built {
        bool valid = false;
        uint8_t table[4 * kColors];
        TkPaletteEntry palette[kColors];
        int map[kColors];
        uint32_t trueColors[kColors];
        bool repeated[kColors];
    };
    thread_local Built last;
    uint8_t used[4 * kColors];
    for (uint32_t i = 0; i < kColors; ++i)
        std::memcpy(used + 4 * i, i < count ? table + 4 * i : g_defaultTable.data() + 4 * i, 4);
    const TkPaletteEntry* palette = TkColorPalette();
    if (!last.valid || std::memcmp(last.table, used, sizeof used) != 0 ||
        std::memcmp(last.palette, palette, sizeof last.palette) != 0) {
        for (uint32_t i = 0; i < kColors; ++i) {
            const uint8_t* entry = used + 4 * i;
            const bool usable = (entry[3] & kUnusable) == 0;
            last.map[i] = usable ? NearestPaletteIndex(entry[0], entry[1], entry[2]) : 0;
            last.trueColors[i] =
                usable ? TK_TRUE_COLOR | uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2] : 0;
            last.repeated[i] = false;
            for (uint32_t j = 0; usable && j < i && !last.repeated[i]; ++j)
                last.repeated[i] = last.trueColors[j] == last.trueColors[i];
        }
        std::memcpy(last.table, used, sizeof used);
        std::memcpy(last.palette, palette, sizeof last.palette);
        last.valid = true;
    }
    std::memcpy(m_map, last.map, sizeof m_map);
    std::memcpy(m_trueColors, last.trueColors, sizeof m_trueColors);
    std::memcpy(m_repeated, last.repeated, sizeof m_repeated);
}

int BR2ColorMap::TranslateColor(int32_t color) const {
    if (color >= 0 && color < kColors) return m_map[color];
    if (color == -1 || color == -2) return kByLayer;
    return kByBlock;
}

uint32_t BR2ColorMap::TrueColor(int32_t color) const {
    return color >= 0 && color < kColors ? m_trueColors[color] : 0;
}

void BR2ColorMap::ApplyColor(int32_t color, TkEntityHeader& header) const {
    header.color = static_cast<int16_t>(TranslateColor(color));
    header.trueColor = TrueColor(color);
    const bool repeated = color >= 0 && color < kColors && m_repeated[color];
    header.fileColor = repeated ? static_cast<uint16_t>(TK_FILE_NUMBER | color) : uint16_t{0};
}
