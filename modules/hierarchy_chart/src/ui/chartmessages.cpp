// The sub-pages' messages applied to a chart entry.
#include "chartmessages.h"

namespace hierarchy_chart {

TextStyle& StyleOfTab(ChartEntry& entry, int tab) {
    return tab == kText2Tab ? entry.style2 : tab == kText3Tab ? entry.style3 : entry.style1;
}

// The const is cast away only to reuse the other overload's choice; the result is const again, so
// callers cannot write through it.
const TextStyle& StyleOfTab(const ChartEntry& entry, int tab) {
    return StyleOfTab(const_cast<ChartEntry&>(entry), tab);
}

uint32_t SizeOfIndex(int index) {
    switch (index) {
    case 0: return 9;
    case 1: return 12;
    case 2: return 18;
    case 3: return 24;
    default: return 36;
    }
}

// Rounds a size between two list sizes to one of them: 16 gives 20 / 7 = 2, so index 1 (size 12),
// while 17 gives 21 / 7 = 3, so index 2 (size 18).
int IndexOfSize(uint32_t size) {
    // In 64 bits: a size read from a file may be any 32-bit value.
    return static_cast<int>((static_cast<int64_t>(size) + 4) / 7 - 1);
}

namespace {

// A list index as the message carries it: 0, 1, and anything else as the last choice.
uint32_t Placement(WPARAM index, uint32_t first, uint32_t second, uint32_t rest) {
    return index == 0 ? first : index == 1 ? second : rest;
}

} // namespace

// True means the message was recognised, not that the entry changed: a null font name or a
// rejected line style or shape also answers true.
bool ApplySubPageMessage(ChartEntry& entry, int tab, UINT message, WPARAM wParam, LPARAM lParam) {
    TextStyle& style = StyleOfTab(entry, tab);
    TextStyle* all[] = {&entry.style1, &entry.style2, &entry.style3};
    switch (message) {
    case kMsgFontName:
        if (lParam) style.fontName = reinterpret_cast<const char*>(lParam);
        return true;
    case kMsgTextSize:
        style.size = SizeOfIndex(static_cast<int>(wParam));
        return true;
    case kMsgTextFlags:
        // Only the three font bits are replaced, because the same word also holds the placement
        // bits. With bold set and wParam 6, bold goes and italic and underline come in.
        style.flags = (style.flags & ~uint32_t(kTextBold | kTextItalic | kTextUnderline)) |
                      (static_cast<uint32_t>(wParam) & (kTextBold | kTextItalic | kTextUnderline));
        return true;
    case kMsgVertical: {
        const uint32_t bits = Placement(wParam, kTextTop, kTextMiddle, kTextBottom);
        for (TextStyle* s : all)
            s->flags = (s->flags & ~uint32_t(kTextVerticalMask)) | bits;
        return true;
    }
    case kMsgHorizontal: {
        const uint32_t bits = Placement(wParam, kTextLeft, kTextCentre, kTextRight);
        for (TextStyle* s : all)
            s->flags = (s->flags & ~uint32_t(kTextHorizontalMask)) | bits;
        return true;
    }
    case kMsgTextColour:
        style.colour = static_cast<uint32_t>(lParam);
        return true;
    case kMsgLineStyle:
        // 0 arrives when no button is checked; letting it through would wipe the line style
        // already stored.
        if (wParam >= kLineSolid && wParam <= kLineDashed)
            entry.box.flags = (entry.box.flags & ~uint32_t(kLineMask)) | static_cast<uint32_t>(wParam);
        return true;
    case kMsgLineColour:
        entry.box.colour = static_cast<uint32_t>(lParam);
        return true;
    case kMsgBorder:
        entry.box.border = static_cast<int32_t>(wParam);
        return true;
    case kMsgShape:
        // The shape number sits in the second byte of the flags, beside the line style: shape 3 is
        // stored as 0x300.
        if (wParam >= 1 && wParam <= 4)
            entry.box.flags = (entry.box.flags & ~uint32_t(kShapeMask)) | static_cast<uint32_t>(wParam) << 8;
        return true;
    case kMsgShadow:
        entry.box.shadow = static_cast<int32_t>(wParam);
        return true;
    default:
        return false;
    }
}

} // namespace hierarchy_chart
