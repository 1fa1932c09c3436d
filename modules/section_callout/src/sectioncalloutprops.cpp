/*
 * Keeps the constant table of the section line's properties and finds a row by its index, so the
 * row order has to follow SectionCalloutIndex.
 */
#include "sectioncalloutprops.h"

#include "section_calloutres.h"

const SectionCalloutProperty SectionCalloutProperties[kSectionCalloutPropertyCount] = {
    {"$VERSION", IDS_SECTION_VERSION, VT_UI2, 0, VT_UI2, 0, 1, 0, 0},
    {"$TYPE", IDS_SECTION_TYPE, VT_UI2, 4, VT_UI2, 0, 1, 0, 0},
    {"$SIDE", IDS_SECTION_SIDE, VT_R8, 1, VT_R8, 0x4000, 7, 0, 0},
    {"$HEIGHT", IDS_SECTION_HEIGHT, VT_R8, 1, VT_R8, 0x4000, 7, 0, 0},
    {"ExplodeScale", IDS_SECTION_EXPLODE_SCALE, VT_R8, 1, VT_R8, 0, 1, 0, 0},
};

const SectionCalloutProperty* SectionCalloutRow(int index) {
    return index >= 1 && index <= kSectionCalloutPropertyCount ? &SectionCalloutProperties[index - 1] : nullptr;
}

LONG SectionCalloutTypeWord(const SectionCalloutProperty& row) {
    // $TYPE has value type VT_UI2 (18) and flag 4, which gives 0x00040012.
    return LONG(row.valueType) | (LONG(row.typeFlag) << 16);
}
