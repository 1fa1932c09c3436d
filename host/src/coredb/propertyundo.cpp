// Text properties of graphics, property changes recorded for undo, the selection flag's undo, and
// the drawing's work-plane graphic.
#include "regenmodules.h"
#include "mementos.h"

#include <coredb/propertyundo.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <unordered_map>

namespace propertyundo {

// A narrow text as a BSTR in the system code page.
BSTR BstrOfText(const char* text) {
    if (!text || !*text) return SysAllocStringLen(nullptr, 0);
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    BSTR b = SysAllocStringLen(nullptr, UINT(n > 1 ? n - 1 : 0));
    if (b && n > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, b, n);
    return b;
}

std::string TextOfBstr(BSTR b) {
    const int n = int(SysStringLen(b));
    if (!n) return {};
    const int size = WideCharToMultiByte(CP_ACP, 0, b, n, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_ACP, 0, b, n, text.data(), size, nullptr, nullptr);
    return text;
}

// The name of a property the graphic added (not one of its schema or the built-in ones), or "".
std::string AddedName(GraphicStruct* g, LONG id) {
    if (IsGraphicBuiltInProperty(id)) return {};
    const LONG regen = GraphicRecRegenID(g);
    char name[256] = "";
    if (!GraphicPropertyName(g, id, name, sizeof name)) return {};
    LONG schema = -1;
    if (regen && RegenMethodGetIDsOfNames(GraphicGetApp(g), regen, g, name, 1, 0, &schema)) return {};
    return name;
}

// One property of one graphic: by id for the pen colour, the layer and schema properties, by name
// for an added property (which a step may delete and add again under another id).
class PropertySwap final : public hostdb::CountedMemento {
public:
    PropertySwap(GraphicStruct* g, LONG id, std::string name) : m_graphic(g), m_id(id), m_name(std::move(name)) {
        VariantInit(&m_value);
        m_present = Read(m_value);
    }
    ~PropertySwap() override { VariantClear(&m_value); }
    PropertySwap(const PropertySwap&) = delete;
    PropertySwap& operator=(const PropertySwap&) = delete;

    void Swap() override {
        VARIANT current;
        VariantInit(&current);
        const bool present = Read(current);
        Write(m_present, m_value);
        VariantClear(&m_value);
        m_value = current;
        m_present = present;
    }

private:
    bool Read(VARIANT& out) {
        switch (m_id) {
        case HOST_UNDO_PROPERTY_PEN_COLOR:
            out.vt = VT_I4;
            out.lVal = GraphicGetPenColor(m_graphic);
            return true;
        case HOST_UNDO_PROPERTY_LAYER:
            out.vt = VT_I4;
            out.lVal = GraphicGetLayer(m_graphic);
            return true;
        default: break;
        }
        LONG id = m_id;
        if (!m_name.empty() && !GraphicGetIDsOfNames(m_graphic, m_name.c_str(), 1, 0, &id)) return false;
        GraphicGetPropertyEx(m_graphic, id, 1, VT_VARIANT, &out);
        return true;
    }
    void Write(bool present, const VARIANT& value) {
        switch (m_id) {
        case HOST_UNDO_PROPERTY_PEN_COLOR: GraphicSetPenColor(m_graphic, value.lVal); return;
        case HOST_UNDO_PROPERTY_LAYER: GraphicSetLayer(m_graphic, value.lVal); return;
        default: break;
        }
        if (m_name.empty()) {
            GraphicSetProperty(m_graphic, m_id, VT_VARIANT, &value);
        } else if (!present) {
            GraphicDeleteProperty(m_graphic, m_name.c_str());
        } else {
            GraphicAddProperty(m_graphic, m_name.c_str(), &value);
        }
    }

    GraphicStruct* m_graphic;
    LONG m_id;
    std::string m_name;
    bool m_present = false;
    VARIANT m_value;
};

// The selection flag of one graphic.
class SelectionSwap final : public hostdb::CountedMemento {
public:
    explicit SelectionSwap(GraphicStruct* g) : m_graphic(g), m_selected(GraphicGetSelected(g)) {}
    bool Edits() const override { return false; }
    void Swap() override {
        const int current = GraphicGetSelected(m_graphic);
        m_graphic->selected = m_selected != 0;
        m_selected = current;
    }

private:
    GraphicStruct* m_graphic;
    int m_selected;
};

// The work-plane graphics by drawing, as handles: a graphic disposed of with its drawing resolves to
// null.
std::unordered_map<const DrawingStruct*, INT32>& WorkPlaneGraphics() {
    static auto* graphics = new std::unordered_map<const DrawingStruct*, INT32>;
    return *graphics;
}

} // namespace propertyundo


namespace hostdb {

void UndoRecordSelection(GraphicStruct* g, int selected) {
    if (!g || g->selected == (selected != 0)) return;
    DrawingStruct* d = GraphicGetDrawing(g);
    DrawingChanged(d);
    if (UndoRecording(d)) UndoAnnounceMemento(d, new propertyundo::SelectionSwap(g), g);
}

void UndoRecordPropertyDelete(GraphicStruct* g, const char* name) {
    if (!g || !name) return;
    DrawingStruct* d = GraphicGetDrawing(g);
    LONG id = -1;
    if (!UndoRecordingEdits(d) || !GraphicGetIDsOfNames(g, name, 1, 0, &id)) return;
    UndoAnnounceMemento(d, new propertyundo::PropertySwap(g, id, propertyundo::AddedName(g, id)), g);
}

} // namespace hostdb

extern "C" {

char* GraphicGetStringProperty(GraphicStruct* g, const char* name) {
    LONG id = -1;
    if (!g || !name || !GraphicGetIDsOfNames(g, name, 1, 0, &id)) return nullptr;
    VARIANT value;
    VariantInit(&value);
    if (!GraphicGetPropertyEx(g, id, 1, VT_VARIANT, &value) || value.vt == VT_EMPTY) return nullptr;
    VARIANT text;
    VariantInit(&text);
    const bool ok = SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR));
    VariantClear(&value);
    if (!ok) return nullptr;
    const std::string narrow = propertyundo::TextOfBstr(text.bstrVal);
    VariantClear(&text);
    auto* block = static_cast<char*>(DBAPINewEx(narrow.size() + 1));
    if (block) std::memcpy(block, narrow.c_str(), narrow.size() + 1);
    return block;
}

int GraphicSetStringProperty(GraphicStruct* g, const char* name, const char* text) {
    if (!g || !name || !*name) return 0;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = propertyundo::BstrOfText(text);
    const int ok = GraphicAddProperty(g, name, &value);
    VariantClear(&value);
    return ok;
}

int GraphicSetPropertyUndo(GraphicStruct* g, LONG id, VARTYPE type, const void* value) {
    if (!g || !value) return 0;
    VARIANT v;
    VariantInit(&v);
    if (type == VT_BSTR) {
        v.vt = VT_BSTR;
        v.bstrVal = propertyundo::BstrOfText(static_cast<const char*>(value));
    } else {
        if (!hostdb::TypedToVariant(type, value, 0, v)) return 0;
    }
    DrawingStruct* d = GraphicGetDrawing(g);
    propertyundo::PropertySwap* swap = nullptr;
    if (id == HOST_UNDO_PROPERTY_PEN_COLOR || id == HOST_UNDO_PROPERTY_LAYER) {
        VARIANT number;
        VariantInit(&number);
        const bool ok = SUCCEEDED(VariantChangeType(&number, &v, 0, VT_I4));
        VariantClear(&v);
        if (!ok) return 0;
        swap = new propertyundo::PropertySwap(g, id, std::string());
        if (id == HOST_UNDO_PROPERTY_PEN_COLOR)
            GraphicSetPenColor(g, number.lVal);
        else
            GraphicSetLayer(g, number.lVal);
    } else {
        swap = new propertyundo::PropertySwap(g, id, propertyundo::AddedName(g, id));
        const int ok = GraphicSetProperty(g, id, VT_VARIANT, &v);
        VariantClear(&v);
        if (!ok) {
            swap->Release();
            return 0;
        }
    }
    if (d)
        hostdb::UndoAnnounceMemento(d, swap, g, true);
    else
        swap->Release();
    return 1;
}

GraphicStruct* DrawingGetWorkPlaneGraphic(DrawingStruct* d) {
    if (!d) return nullptr;
    INT32& handle = propertyundo::WorkPlaneGraphics()[d];
    auto* g = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    if (!g || GraphicGetDrawing(g) != d) {
        g = GraphicAdd(DrawingRecGraphicList(d), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_INTERNAL));
        handle = HostHandleToI4(g);
    }
    if (g) GraphicSetMatrix(g, DrawingGetWorkPlaneMatrix(d));
    return g;
}

} // extern "C"
