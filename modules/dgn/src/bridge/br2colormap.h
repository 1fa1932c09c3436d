// DGN colour index -> DWG colour index: for each of the 256 DGN colours the DWG palette entry
// nearest to it, built from the built-in default DGN colour table or from a design file's own.
#pragma once

#include <cstdint>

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

    // The built-in default DGN colour table, 4 bytes per entry.
    static const uint8_t* DefaultColorTable();

private:
    int m_map[kColors];
};
