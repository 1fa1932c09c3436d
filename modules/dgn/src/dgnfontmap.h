// The DGN font maps: DGN font numbers (0-255) to host font names for an import ([DGN_Import]
// "Font_%d" keys) and host font names to numbers for an export ([DGN_Export], one key per name),
// first filled from a default table of 27 fonts.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <functional>

// Number to host font name; only numbers 0-255 are stored.
class CFontNameMap : public CMap<int, int, CString, LPCSTR> {
public:
    void Insert(int number, const char* name);
};

// Host font name (case as stored) to number; only numbers 0-255 are stored, a later insert of the
// same name replaces the number.
class CFontNumberMap : public CMap<CString, LPCSTR, int, int> {
public:
    CFontNumberMap() { InitHashTable(10); }
    void Insert(const char* name, int number);
    // The number of the name, -1 when absent.
    int Find(const char* name) const;
};

struct DgnDefaultFont {
    int number;
    const char* name;
};
// The 27 entries of the default font table in order (the first one's name follows the code-page
// rule of the writers below).
const DgnDefaultFont* GetDefaultFontTable(int* count);
// Under the ANSI code page 932 the name of entry 0 becomes, for the rest of the process, the
// Japanese system gothic face in Shift-JIS; the writers of defaults call this first.
void ApplyFontCodePageRule();

// The default table written into the INI file `ini` (the code-page rule applied first), and entered in
// the map when one is given: into [DGN_Import] as "Font_%d" = name keys in table order, then
// "DefaultFont" = the default text font; into [DGN_Export] as name = "%d" of the number keys in table
// order (a repeated name keeps its last number), then "DefaultFontIndex" = 0.
void WriteDefaultImportFonts(const char* ini, CFontNameMap* map);
void WriteDefaultExportFonts(const char* ini, CFontNumberMap* map);
// Each font of the host's font table that is no placeholder and whose name FontGetName gives in at most
// 31 characters, in table order.
void WalkHostFonts(const std::function<void(const char* name)>& each);

// Fills the map from [DGN_Import] of the host INI: with any key in the section, every non-empty
// "Font_%d" of 0-255; with none, writes the default table as "Font_%d" keys and "DefaultFont" (the
// default text font) and enters the table.
void LoadImportFontNames(CFontNameMap& map);
// Fills the map from [DGN_Export] of the host INI: with any key in the section, each font of the
// host's font table (not a placeholder) whose name holds a number 0-255; with none, writes the
// default table as name = number keys and "DefaultFontIndex" = 0 and enters the table.
void LoadExportFontIndices(CFontNumberMap& map);
// The name stored for the number, empty when there is none.
CString LookupMappedString(const CFontNameMap& map, int number);
