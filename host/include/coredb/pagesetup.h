// The page-setup record a drawing's automation object hands to the host's drawing object
// (IHostDrawing's page-setup slot): the printer paper, the tiles and the sheet. 88 bytes, the fields
// at the host's offsets; the bytes not named are not set.
#pragma once

#include <cstddef>

#include "coredb.h"

struct PageSetupStruct {
    int landscape;   // non-zero: the paper is used in landscape
    int paperWidth;  // tenths of a millimetre
    int paperHeight; // tenths of a millimetre
    int columns;
    int rows;
    int unused1;
    double sheetWidth; // drawing units
    double sheetHeight;
    double unused2[4];
    double scale;
    double unitFactor;
};
static_assert(offsetof(PageSetupStruct, rows) == 16 && offsetof(PageSetupStruct, sheetWidth) == 24 &&
                  offsetof(PageSetupStruct, scale) == 72 && sizeof(PageSetupStruct) == 88,
              "the host's page-setup record");
