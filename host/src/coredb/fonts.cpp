// The font table of the application: face names with their metrics (in units of the full
// height scale), the default text font and a placeholder face.
#include "records.h"

namespace {

struct DefaultFont {
    const char* name;
    double ascent, descent, capHeight;
    int dummy;
};
const DefaultFont kFonts[] = {
    {"Arial", 0.9, 0.2, 0.7, 0},
    {"Times New Roman", 0.9, 0.2, 0.65, 0},
    {"Courier New", 0.8, 0.3, 0.6, 0},
    {"Placeholder", 0.8, 0.2, 0.6, 1},
    // The drafting faces of the host: plain text and geometric tolerance symbols.
    {"Txt", 1.0, 1.0 / 3.0, 2.0 / 3.0, 0},
    {"Gdt", 1.0, 1.0 / 3.0, 2.0 / 3.0, 0},
};

TableStruct* CurrentFonts() {
    return AppGetCurrentApp()->fonts;
}

// The font record a font handle stands for, or null when the pointer is no font of the table.
FontRec* FontOfHandle(void* handle) {
    TableStruct* fonts = CurrentFonts();
    for (auto& [serial, e] : fonts->entries)
        if (e.payload.get() == handle) return static_cast<FontRec*>(e.payload.get());
    return nullptr;
}

// The font table a handle argument names: null or the table itself, or a font of it.
TableStruct* TableOfHandle(void* handle) {
    TableStruct* fonts = CurrentFonts();
    if (!handle || handle == fonts || FontOfHandle(handle)) return fonts;
    return nullptr;
}

FontRec* FindByName(TableStruct* fonts, const char* name) {
    if (!fonts || !name) return nullptr;
    for (auto& [serial, e] : fonts->entries)
        if (hostdb::EqualNoCase(e.name, name)) return static_cast<FontRec*>(e.payload.get());
    return nullptr;
}

} // namespace

namespace hostdb {

void FillDefaultFonts(AppStruct* app) {
    app->fonts = NewTable(TableKind::Fonts, app, nullptr);
    for (const DefaultFont& f : kFonts) {
        TableEntry id =
            HostRegisterFont(app, f.name, HostFontMetrics{f.ascent, f.descent, f.capHeight, 0, f.dummy});
        if (!app->defaultFont) app->defaultFont = id; // the first face
    }
}

} // namespace hostdb

TableEntry HostRegisterFont(AppStruct* app, const std::string& name, const HostFontMetrics& metrics) {
    if (name.empty()) return 0;
    if (!app) app = AppGetCurrentApp();
    if (FontRec* f = FindByName(app->fonts, name.c_str())) {
        f->metrics = metrics;
        return f->id;
    }
    auto rec = std::make_unique<FontRec>();
    FontRec* raw = rec.get();
    rec->metrics = metrics;
    raw->id = hostdb::AddEntry(app->fonts, name, std::move(rec)).id;
    return raw->id;
}

extern "C" {

void* FontGetHandle(AppStruct* app, const char* name, int, int) {
    TableStruct* fonts = (app ? app : AppGetCurrentApp())->fonts;
    if (!name) return fonts;
    return FindByName(fonts, name);
}

TableEntry FontGetID(void* handle, const char* name, int, int) {
    if (name) {
        FontRec* f = FindByName(TableOfHandle(handle), name);
        return f ? f->id : 0;
    }
    FontRec* f = handle ? FontOfHandle(handle) : nullptr;
    return f ? f->id : 0;
}

int FontGetName(void* handle, TableEntry id, char* buf, int size, int, int) {
    return TableEntryGetName(TableOfHandle(handle), id, buf, size);
}

int FontGetData(void* handle, TableEntry id, double* ascent, double* descent, double* capHeight) {
    FontRec* f = hostdb::Payload<FontRec>(TableOfHandle(handle), id);
    if (!f) return 0;
    if (ascent) *ascent = f->metrics.ascent;
    if (descent) *descent = f->metrics.descent;
    if (capHeight) *capHeight = f->metrics.capHeight;
    return 1;
}

int FontIsDummy(TableEntry id) {
    FontRec* f = hostdb::Payload<FontRec>(CurrentFonts(), id);
    return f ? f->metrics.dummy : 0;
}

TableEntry FontGetDefaultId() {
    return AppGetCurrentApp()->defaultFont;
}

} // extern "C"
