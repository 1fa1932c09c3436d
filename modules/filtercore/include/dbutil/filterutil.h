// Small utilities of the filter framework: string resources and formatting, INI integers, unique
// table-entry names, the angle between two segments, array properties of regen methods and raw
// resources of the translator module.
#pragma once

#include <afx.h>
#include <coredb.h>
#include <windows.h>

#include <vector>

// Loads string `id` of the language resource module (256 characters at most) into `text`; answers
// its length, 0 (and an empty text) when the module lacks it.
int LoadResString(UINT id, CString& text);
// The cursor resource `id` of the language resource module; null when the module lacks it.
HCURSOR LoadResCursor(UINT id);
// Writes `value` as decimal text under the key; answers the host's result.
BOOL WritePrivateProfileInt(const char* section, const char* key, int value, const char* iniFile);

// Formats resource string `id` with the arguments (wvsprintfA, 1024 characters at most); an empty
// or missing string gives an empty text.
void FormatStringId(CString& text, UINT id, ...);
// Formats with wvsprintfA (1024 characters at most).
void FormatString(CString& text, const char* format, ...);

// A name "<base>_<n>" (n = 0, 1, ... 99999, the base cut to min(maxLength - 5, 26) characters) that
// no entry of the table has; 1 with `name` set, or 0 (name unchanged) when all are taken.
int UniqueTableEntryName(TableStruct* table, const char* base, int maxLength, CString& name);
// The same over an application table (AppGetTableEx of the current application).
int UniqueAppTableEntryName(int tableId, const char* base, int maxLength, CString& name);

// Cosine of the angle between the segments A and B projected on XY; -1 when either is at most 1e-7
// long.
double CosAngle2D(const VertexStruct* startA, const VertexStruct* endA, const VertexStruct* startB,
                  const VertexStruct* endB);

// The numbers of a regen-method property holding an array (of doubles, or of VARIANTs holding
// numbers), into `values` (emptied first); an item that is no number gives a NaN. Non-zero when the
// property holds such an array.
int RegenArrayProperty(AppStruct* app, LONG regenId, GraphicStruct* graphic, LONG property,
                       std::vector<double>& values);

// A raw resource of the translator module (or of its language resource module), loaded and locked.
class CResourceBlock {
public:
    // `defaultType` is the type Load uses when it is given none; with `languageModule` set the
    // resource comes from the language resource module, else from the translator's own instance.
    explicit CResourceBlock(const char* defaultType = RT_RCDATA, int languageModule = 0)
        : m_defaultType(defaultType), m_languageModule(languageModule) {}

    // 1 when the resource exists and is not empty; 0 otherwise. A resource that is found but cannot
    // be loaded or locked raises CExceptionKvw(FILTER_ERR_VALUE).
    int Load(const char* name, const char* type = nullptr);
    // Writes the bytes to a new file; 1 when all were written.
    int WriteToFile(const char* path) const;

    DWORD GetSize() const { return m_size; }
    // The bytes from `offset` on; null past the end or before a Load.
    const BYTE* GetData(DWORD offset = 0) const;

private:
    const char* m_defaultType;
    int m_languageModule;
    HRSRC m_resource = nullptr;
    const BYTE* m_data = nullptr;
    DWORD m_size = 0;
};
