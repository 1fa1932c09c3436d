// The tie-information reader: the input is the text of a graphic's profile tie property (read from a
// drawing file). It is read straight from an exact-size copy (nothing may be read past it), again as
// the property of a graphic, as the linking of ties reads it, and through the linking itself (every
// tie it answers is one the host was asked for). A text that reads must write back to a text that
// reads the same.
#include "draggers/tieinfo.h"

#include <coredb.h>
#include <gxole.h>
#include <hostapp.h>
#include <tieapi.h>
#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void LinkProfile(const uint8_t* data, size_t size) {
    static AppStruct* app = AppGetCurrentApp();
    static bool methods = [] {
        HostRecordTieMethods(true);
        TableEntryNew(TieGetServersTable(), kProfileTieMethod, DBAPINewEx(sizeof(TieServerRecord)));
        return true;
    }();
    (void)methods;
    DrawingStruct* drawing = AppDrawingNewEx(app, 0);
    if (!drawing) return;
    GraphicStruct* profile = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    GraphicAdd(DrawingGetModelRoot(drawing), profile);
    GraphicStruct* part = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    GraphicAdd(profile, part);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = gx::BstrFromAnsi(std::string(reinterpret_cast<const char*>(data), size));
    GraphicAddProperty(part, (size & 1) ? kProfileTieInfoAxis : kProfileTieInfo, &value);
    VariantClear(&value);
    const int made = LinkProfileTies(profile);
    if (made < 0 || size_t(made) != HostTakeTieMethodCalls().size()) std::abort();
    HostDrawingClose(&drawing);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    TieInfo info;
    const bool read = ReadTieInfo(copy.get(), size, &info);
    if (read && info.ids.size() != info.listIndices.size()) std::abort();

    GraphicStruct* graphic = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
    if (!graphic) return 0;
    // The same bytes as the graphic's property, read back as the linking of ties reads them.
    {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = gx::BstrFromAnsi(std::string(reinterpret_cast<const char*>(data), size));
        GraphicAddProperty(graphic, kProfileTieInfo, &value);
        VariantClear(&value);
        std::vector<char> text;
        TieInfo stored;
        if (HasProfileTieInfo(graphic) && GetTieInfoText(graphic, kProfileTieInfo, &text))
            ReadTieInfo(text.data(), text.size(), &stored);
        DeleteProfileTieInfo(graphic);
    }
    // ... and as the property of a part of a profile whose ties are linked (the ids name graphics of a
    // drawing, or none).
    LinkProfile(data, size);
    if (read) {
        const bool written = WriteProfileTieInfo(graphic, info.ids.data(), static_cast<int>(info.ids.size()),
                                                 info.value, nullptr, nullptr, info.listIndices.data());
        std::vector<char> text;
        TieInfo again;
        const char* name = info.value == kTieValueAxis ? kProfileTieInfoAxis : kProfileTieInfo;
        if (!written || !HasProfileTieInfo(graphic) || !GetTieInfoText(graphic, name, &text) ||
            !ReadTieInfo(text.data(), text.size(), &again) || again.ids != info.ids ||
            again.listIndices != info.listIndices || again.value != info.value)
            std::abort();
    }
    GraphicDispose(&graphic);
    return 0;
}
