// The section line's own properties: five rows, in the order of their indices 1 to 5.
#pragma once

#include <oleauto.h>
#include <windows.h>

struct SectionCalloutProperty {
    const char* name;
    UINT displayText;  // string id
    VARTYPE valueType;
    WORD typeFlag;
    VARTYPE secondType;
    WORD unitFlag;
    int state;         // answered by request 16
    LONG value;        // reported by request 59
    LONG extra;        // reported by request 59
};

inline constexpr int kSectionCalloutPropertyCount = 5;
enum SectionCalloutIndex : int {
    kSectionVersion = 1,
    kSectionType = 2,
    kSectionSide = 3,
    kSectionHeight = 4,
    kSectionExplodeScale = 5,
};

extern const SectionCalloutProperty SectionCalloutProperties[kSectionCalloutPropertyCount];

// The row of an own index (1 to 5), null for another.
const SectionCalloutProperty* SectionCalloutRow(int index);
// The type word of a row: its value type with its type flag above.
LONG SectionCalloutTypeWord(const SectionCalloutProperty& row);
