#include "dgnfontmap.h"

#include "dbutil/dbapiadd.h"
#include "dbutil/filterutil.h"

#include <coredb.h>
#include <windows.h>

#include <cstdio>
#include <functional>

namespace {

// The face name of the Japanese system gothic font in Shift-JIS.
const char kGothicShiftJis[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

DgnDefaultFont g_defaultFonts[] = {
    {0, "monotxt.shx"},  {1, "romans.shx"},   {2, "complex.shx"}, {3, "romans.shx"},   {7, "romant.shx"},
    {15, "gdt.shx"},     {16, "gdt.shx"},     {17, "gdt.shx"},    {23, "romans.shx"},  {26, "greeks.shx"},
    {30, "isocp2.shx"},  {31, "isocp.shx"},   {32, "monotxt.shx"}, {33, "monotxt.shx"}, {41, "txt.shx"},
    {42, "romant.shx"},  {43, "romand.shx"},  {50, "monotxt.shx"}, {60, "Symbol"},     {100, "gdt.shx"},
    {101, "gdt.shx"},    {102, "Symbol"},     {105, "isocp2.shx"}, {106, "isocp2.shx"}, {107, "isocp2.shx"},
    {108, "isocp.shx"},  {127, "romans.shx"},
};
constexpr int kDefaultFontCount = sizeof g_defaultFonts / sizeof g_defaultFonts[0];
static_assert(kDefaultFontCount == 27);

CString IniFileName() {
    char ini[256] = "";
    AppGetINIFileName(AppGetCurrentApp(), ini, sizeof ini);
    return ini;
}

// Whether the section holds any key (the key names read into a 32-character buffer).
bool SectionHasKeys(const char* section, const char* ini) {
    char keys[32] = "";
    dbGetPrivateProfileString(section, nullptr, "", keys, sizeof keys, ini);
    return keys[0] != '\0';
}

} // namespace

void CFontNameMap::Insert(int number, const char* name) {
    if (number >= 0 && number <= 255) SetAt(number, name);
}

void CFontNumberMap::Insert(const char* name, int number) {
    if (number >= 0 && number <= 255) SetAt(name, number);
}

int CFontNumberMap::Find(const char* name) const {
    int number = -1;
    return Lookup(name, number) ? number : -1;
}

const DgnDefaultFont* GetDefaultFontTable(int* count) {
    if (count) *count = kDefaultFontCount;
    return g_defaultFonts;
}

void ApplyFontCodePageRule() {
    if (GetACP() == 932) g_defaultFonts[0].name = kGothicShiftJis;
}

void WriteDefaultImportFonts(const char* ini, CFontNameMap* map) {
    ApplyFontCodePageRule();
    for (const DgnDefaultFont& font : g_defaultFonts) {
        char key[16];
        std::snprintf(key, sizeof key, "Font_%d", font.number);
        dbWritePrivateProfileString("DGN_Import", key, font.name, ini);
        if (map) map->Insert(font.number, font.name);
    }
    CString defaultFont;
    GetDefaultTextFont(defaultFont, nullptr);
    dbWritePrivateProfileString("DGN_Import", "DefaultFont", defaultFont, ini);
}

void WriteDefaultExportFonts(const char* ini, CFontNumberMap* map) {
    ApplyFontCodePageRule();
    for (const DgnDefaultFont& font : g_defaultFonts) {
        char value[16];
        std::snprintf(value, sizeof value, "%d", font.number);
        dbWritePrivateProfileString("DGN_Export", font.name, value, ini);
        if (map) map->Insert(font.name, font.number);
    }
    WritePrivateProfileInt("DGN_Export", "DefaultFontIndex", 0, ini);
}

void WalkHostFonts(const std::function<void(const char* name)>& each) {
    void* fonts = FontGetHandle(AppGetCurrentApp());
    TableStruct* table = static_cast<TableStruct*>(fonts);
    HostPosition position = 0;
    for (TableEntry id = TableEntryFirst(table, &position); id; id = TableEntryNext(table, &position)) {
        char name[32] = "";
        if (FontIsDummy(id) || FontGetName(fonts, id, name, sizeof name) <= 0 || !name[0]) continue;
        each(name);
    }
}

void LoadImportFontNames(CFontNameMap& map) {
    const CString ini = IniFileName();
    if (SectionHasKeys("DGN_Import", ini)) {
        for (int n = 0; n <= 255; ++n) {
            char key[16], name[32] = "";
            std::snprintf(key, sizeof key, "Font_%d", n);
            dbGetPrivateProfileString("DGN_Import", key, "", name, sizeof name, ini);
            if (name[0]) map.Insert(n, name);
        }
        return;
    }
    WriteDefaultImportFonts(ini, &map);
}

void LoadExportFontIndices(CFontNumberMap& map) {
    const CString ini = IniFileName();
    if (SectionHasKeys("DGN_Export", ini)) {
        WalkHostFonts([&](const char* name) {
            map.Insert(name, static_cast<int>(dbGetPrivateProfileInt("DGN_Export", name, -1, ini)));
        });
        return;
    }
    WriteDefaultExportFonts(ini, &map);
}

CString LookupMappedString(const CFontNameMap& map, int number) {
    CString name;
    map.Lookup(number, name);
    return name;
}
