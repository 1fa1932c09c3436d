// DGN colour index -> DWG colour index: for each of the 256 DGN colours the DWG palette entry
// nearest to it, built from the built-in default DGN colour table or from a design file's own. The
// table's own colours go beside the index as the entity's true colour, so that a reader of the
// database finds the design's exact colour again; a colour the table holds at an earlier index too
// goes with its own index, which the colour no longer names.
#pragma once

#include <cstdint>

struct TkEntityHeader;

class BR2ColorMap {
public:
    static constexpr int kColors = 256;
    static constexpr int kByLayer = 256;
    static constexpr int kByBlock = 0;

    BR2ColorMap() { BuildDefaultColorMap(); }

    void BuildDefaultColorMap();
    // Rebuilds the map from a design file's colour table of `count` entries of 4 bytes (red, green,
    // blue, flag). Entries past the count come from the default table; at most 256 are read.
    void BuildColorMap(uint32_t count, const uint8_t* table);
    // 0-255: the map's entry; -1 (by level) and -2 (by cell): 256 (BYLAYER); any other: 0 (BYBLOCK).
    int TranslateColor(int32_t color) const;
    // The table's colour of a DGN colour 0-255 as a true colour (TK_TRUE_COLOR | 0x00RRGGBB); 0 for
    // an unusable entry and for any other value.
    uint32_t TrueColor(int32_t color) const;
    // The entity's colour index, true colour and (a colour of an earlier entry too) DGN colour index
    // from a DGN colour value.
    void ApplyColor(int32_t color, TkEntityHeader& header) const;

    // The built-in default DGN colour table, 4 bytes per entry.
    static const uint8_t* DefaultColorTable();

private:
    int m_map[kColors];
    uint32_t m_trueColors[kColors];
    bool m_repeated[kColors]; // the entry's colour is an earlier entry's too
};
