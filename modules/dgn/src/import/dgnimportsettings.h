// The DGN import's settings: [DGN_Import] of the host INI, read by every DGNREAD into process-wide
// values (line widths, width scale, font map, default font, view number), and their parsers, which
// take what they fill as an argument so that the import options dialog can run them on its own copy.
#pragma once

#include "dgnfontmap.h"
#include "v7/dgnlinewidths.h"

#include <afx.h>

#include <cstdint>

struct DgnImportSettings {
    CDgnLineWidths lineWidths;
    double widthScale = 1.0;
    CFontNameMap fonts;
    CString defaultFont;
    int viewNumber = 0;
};

// The settings of the running import (module-wide).
DgnImportSettings& GetDgnImportSettings();
// The line-width table as it was built at library load: every import starts from it.
const CDgnLineWidths& GetLoadTimeLineWidths();

// Whitespace-separated widths (blanks, tabs, CR, LF) into positions 0, 1, ... of the table, numbers in
// the C convention; a token that is no number whole gives position x the table's step. Positions past
// 31 are ignored, positions past the last token keep their values.
void ParseLineWidths(const char* text, CDgnLineWidths& table);
// A positive number in the C convention, else 1.0 (a comma, trailing characters, 0 or below).
double ParseWidthScale(const char* text);
// ViewNumber: 0..7, anything else 0.
int ClampViewNumber(int view);

// The DWG line weight of a DGN pen width: truncate(scale x (-width) x 100 x mm - 0.5) as 16 bits.
int16_t DgnLineWeight(double widthScale, double width, double unitInMm);

// Reads the settings of [DGN_Import] from the INI file in the order DGNREAD reads them: LineWidths
// (from the load-time table), the font map, DefaultFont (default `textFont`), ViewNumber, WidthScale.
void LoadDgnImportSettings(const char* ini, const char* textFont, DgnImportSettings& settings);
