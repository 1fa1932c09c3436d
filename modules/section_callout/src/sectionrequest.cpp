// SectionCalloutRequest: the host's requests about the section line, by code.
#include "sectioncalloutprops.h"
#include "sectiongeometry.h"
#include "sectionmodule.h"

#include "section_calloutres.h"

#include <appapi.h>
#include <tracelib.h>

#include <oleauto.h>

#include <cstring>

namespace {

// The state of a host property id below 59.
int HostIdState(LONG id) {
    // PropertyState passes on ids below 59 that are not the type's own, so a negative id ends in
    // the default too and gives 0.
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
    case 19: return 7;
    case 57: return -1;
    default: return id >= 25 && id <= 30 ? 1 : 0;
    }
}

// 0 for the drawing's defaults graphic (of the graphic's drawing, else of the current application's
// active drawing), else 16.
int DefaultsState(GraphicStruct* graphic) {
    DrawingStruct* drawing = graphic ? GraphicGetDrawing(graphic) : nullptr;
    // The fallback serves a graphic without a drawing; a null graphic ends in 16 whatever drawing
    // is found.
    if (!drawing) {
        AppStruct* app = AppGetCurrentApp();
        drawing = app ? AppRecActiveDrawing(app) : nullptr;
    }
    return graphic && drawing && DrawingGetDefaults(drawing) == graphic ? 0 : 16;
}

int PropertyState(GraphicStruct* graphic, const RegenPropertyStateRequest& r) {
    // Own ids come first, so a row's state wins over the fixed host ids below.
    if (const SectionCalloutProperty* row = SectionCalloutRow(section::OwnIndex(r.id))) return row->state;
    if (r.id < 59) return HostIdState(r.id);
    if (r.id == 106) return DefaultsState(graphic);
    if (r.id == 137) return -1;
    return 0;
}

// ANSI text widened with the thread's code page.
BSTR Widen(const std::string& text) {
    const int length = static_cast<int>(text.size());
    std::u16string wide(text.size(), u'\0');
    // ANSI text does not widen to more units than it has bytes, so a buffer of that length is
    // enough. Empty text skips the call, which fails for a length of 0.
    const int n = length ? MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), length, wide.data(), length) : 0;
    // A failed conversion gives an empty string, and the caller owns the result.
    return SysAllocStringLen(wide.data(), static_cast<UINT>(n > 0 ? n : 0));
}

int DescribeProperty(RegenPropertyDescRequest& r) {
    const SectionCalloutProperty* row = SectionCalloutRow(section::OwnIndex(r.id));
    if (!row) return -1;
    // Each mask bit tested selects one field, and the others keep what the host put in them; a
    // mask of 0 still answers 0.
    const WORD mask = r.mask;
    if (mask & REGEN_DESC_VALUE_TYPE) r.valueType = row->valueType;
    if (mask & REGEN_DESC_SECOND_TYPE) r.secondType = row->secondType;
    if (mask & REGEN_DESC_TYPE_FLAG) r.typeFlag = row->typeFlag;
    if (mask & REGEN_DESC_VALUE) r.value = row->value;
    if (mask & REGEN_DESC_NAME) r.name = Widen(row->name);
    if (mask & REGEN_DESC_DISPLAY_TEXT) r.displayText = Widen(section::LoadText(row->displayText, 260));
    if (mask & REGEN_DESC_UNIT_FLAG) r.unitFlag = row->unitFlag;
    if (mask & REGEN_DESC_EXTRA) r.extra = row->extra;
    return 0;
}

int DisplayName(RegenDisplayNameRequest& r) {
    const std::string text = section::LoadText(IDS_SECTION_OBJECT_NAME);
    // The extra byte holds the terminator, which length leaves out: 12 bytes of text take a block
    // of 13 and report 12. The block passes to the requester.
    auto* block = static_cast<char*>(DBAPINewEx(text.size() + 1));
    if (!block) return -1;
    std::memcpy(block, text.c_str(), text.size() + 1);
    r.text = block;
    r.length = static_cast<LONG>(text.size());
    return 1;
}

int SetOnChildren(GraphicStruct* graphic, const RegenSetOnChildrenRequest& r) {
    if (!graphic) return -1;
    HostPosition pos = 0;
    // The answers of the single children are not looked at, so the result is 0 with no children as
    // well as with a child that refuses the property.
    for (GraphicStruct* child = GraphicFirst(graphic, &pos, 0, GRAPHIC_CHILD_GENERATED); child;
         child = GraphicNext(graphic, &pos, 0, GRAPHIC_CHILD_GENERATED))
        GraphicSetProperty(child, r.id, r.type, r.value, 0);
    return 0;
}

int TypeName(const RegenTypeNameRequest& r) {
    if (r.nameCode == 106) {
        if (VARIANT* value = r.value) {
            // Frees what the variant held before its type and pointer are overwritten.
            VariantClear(value);
            value->vt = VT_BSTR;
            value->bstrVal = Widen(section::LoadText(IDS_SECTION_CAPTION));
        }
        return 1;
    }
    // 106 has been answered above, so 107 to 136 and 138 to 141 give 0 and the remaining codes -1.
    return r.nameCode == 137 || r.nameCode < 106 || r.nameCode >= 142 ? -1 : 0;
}

int PageTitle(RegenPageTitleRequest& r) {
    if (r.state != 0 || !r.buffer || r.size <= 0) return -1;
    LoadStringA(section::ResourceModule(), IDS_SECTION_PAGE_TITLE, r.buffer, r.size);
    // Marks the record as served: a second request with it fails the state test above and gets -1.
    r.state = -1;
    return 1;
}

int PropertyTree(const RegenPropertyTreeRequest& r) {
    if (!r.tree && g_bKVDebugEnable) KVDebugLine(__FILE__, __LINE__, "SectionCallout: property tree without a tree");
    // The temporary string behind c_str() lives to the end of this statement, long enough for the
    // call.
    RegenMakeDefaultTree(r.tree, "Section Line Properties", section::LoadText(IDS_SECTION_OBJECT_NAME).c_str(), r.value,
                         GRAPHIC_KIND_CUSTOM, 0);
    return 1;
}

} // namespace

extern "C" GX_API int SectionCalloutRequest(GraphicStruct* graphic, int code, void* record) {
    // The codes answered here may come with a null record, so they are sorted out before the null
    // check.
    switch (code) {
    case 22:
    case 23:
    case 83:
    case 95:
    case 97: return 1;
    case 38:
    case 40:
    case 189: return 0;
    case kRegenRequestNodeEdit: return record ? section::NodeEditRequest(graphic, record) : 1;
    case kRegenRequestSectionGeometry: return section::SectionGeometryRequest(graphic, record);
    default: break;
    }
    // The rest read the host's record.
    if (!record) return -1;
    switch (code) {
    case kRegenRequestPropertyState: return PropertyState(graphic, *static_cast<RegenPropertyStateRequest*>(record));
    case kRegenRequestSetFlag:
        if (LONG* value = static_cast<RegenFlagRequest*>(record)->value) *value = 1;
        return 0;
    case kRegenRequestBaseId:
        if (LONG* base = static_cast<RegenBaseIdRequest*>(record)->baseId) *base = section::BaseId();
        return 0;
    case kRegenRequestPropertyDescription: return DescribeProperty(*static_cast<RegenPropertyDescRequest*>(record));
    case kRegenRequestCompare: {
        const auto& r = *static_cast<RegenCompareRequest*>(record);
        return r.first == r.second ? 1 : 0;
    }
    case kRegenRequestDisplayName: return DisplayName(*static_cast<RegenDisplayNameRequest*>(record));
    case kRegenRequestSetOnChildren: return SetOnChildren(graphic, *static_cast<RegenSetOnChildrenRequest*>(record));
    case kRegenRequestTypeName: return TypeName(*static_cast<RegenTypeNameRequest*>(record));
    case kRegenRequestPageTitle: return PageTitle(*static_cast<RegenPageTitleRequest*>(record));
    case kRegenRequestPropertyTree: return PropertyTree(*static_cast<RegenPropertyTreeRequest*>(record));
    case kRegenRequestCapabilities: {
        auto& r = *static_cast<RegenCapabilityRequest*>(record);
        // Clears three bits and passes the rest on: a given 0xF is answered with 0x1.
        r.answer = r.given & ~DWORD(0x2 | 0x4 | 0x8);
        return 1;
    }
    default: return -1;
    }
}
