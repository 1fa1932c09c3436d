// The host's style calls as the style manager uses them.
#include "smstyleapi.h"

#include <coredb/categorystyles.h>

// Wraps the host's style requests, drawing queries and factory lookup. A request fills a block on
// the stack and hands its address to DrawingStyleRequest, with the owner taken from the drawing
// record. The answer comes back in the block, as the call's result, or both. This request reads
// the record without a null test, so it needs a real drawing.
LONG SmSpaceKindRequest(DrawingStruct* drawing, LONG regenMethod, LONG spaceKind, LONG category) {
    // The answer is preset to -1, so a host that writes nothing can be told from one that names a
    // space kind.
    StyleSpaceKindRequest block{3, spaceKind, -1, category};
    DrawingStyleRequest(DrawingRecStyleOwner(drawing), drawing, regenMethod, 0, STYLE_REQUEST_SPACE_KIND, &block);
    return block.answer;
}

LONG SmProfileRequest(DrawingStruct* drawing, DWORD key, SmGeometryRequest* out) {
    if (!drawing) return 0;
    StyleProfileRequest block{HostHandleToI4(drawing), static_cast<INT32>(key), 0, 0};
    const LONG result = DrawingStyleRequest(DrawingRecStyleOwner(drawing), drawing, 0, 0, STYLE_REQUEST_PROFILE, &block);
    // Filled whatever the result is; both fields start at 0 and stay so when the host leaves them
    // alone.
    if (out) {
        out->answerKind = block.answerKind;
        out->blockId = block.block;
    }
    return result;
}

LONG SmNewStyleRequest(DrawingStruct* drawing, DWORD key) {
    if (!drawing) return 0;
    StyleNewStyleRequest block{static_cast<INT32>(key), 0, HostHandleToI4(drawing)};
    return DrawingStyleRequest(DrawingRecStyleOwner(drawing), drawing, 0, 0, STYLE_REQUEST_NEW_STYLE, &block);
}

void SmGetCategoryInfo(DrawingStruct* drawing, LONG category, LONG* styleCount, LONG* regenMethod) {
    DrawingGetCategoryInfo(drawing, category, styleCount, nullptr, regenMethod, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, 16);
}

DWORD SmDrawingStateWord(DrawingStruct* drawing) {
    return drawing ? DrawingRecStateWord(drawing) : 0;
}

BOOL SmDrawingInEditContent(DrawingStruct* drawing) {
    return (SmDrawingStateWord(drawing) & DRAWING_STATE_EDIT_CONTENT) != 0;
}

IStylePropertyFactory* SmPropertyFactory() {
    IUnknown* object = AppRecComObject(AppGetCurrentApp());
    IStylePropertyFactory* factory = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IStylePropertyFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    // QueryInterface added the reference that passes to the caller.
    return factory;
}

BOOL SmIsOpenDrawing(const DrawingStruct* drawing) {
    if (!drawing) return FALSE;
    AppStruct* app = AppGetCurrentApp();
    HostPosition cookie = 0;
    // The pointer is compared and never followed, so a drawing that has since closed may be asked
    // about.
    for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d; d = AppDrawingNext(app, &cookie))
        if (d == drawing) return TRUE;
    return FALSE;
}
