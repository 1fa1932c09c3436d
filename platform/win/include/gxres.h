// Resources compiled into each binary. gxrc turns an .rc file into a source holding the resources'
// bytes (in Windows' own binary layouts) and a registrar that hands them to RegisterModuleResources
// at start-up; FindResourceA, LoadResource, LockResource and LoadStringA (windows.h) read them.
#pragma once

#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gx {

// One resource as gxrc emits it. A type or name is either a string (upper-case) or a 16-bit id.
struct ResourceEntry {
    const char* typeName; // null: the type is typeId
    uint16_t typeId;
    const char* name; // null: the name is nameId
    uint16_t nameId;
    const void* data;
    uint32_t size;
    uint16_t language = 0; // a string-table block's language (LANGUAGE primary, sub); 0 for the others
};

// Registers `count` entries with the binary (executable or shared library) that contains `anchor`.
// Several sets may be registered per binary; they are merged. String-table blocks of different sets
// merge string by string. A resource that a set brings again with the same bytes (the same .rc linked
// twice) is accepted. A resource that comes again with other bytes, or a string id defined twice with
// other texts, is a conflict: it is written to standard error, nothing of the set is registered, and
// the result is false. `origin` names the set in messages (the .rc file).
GX_API bool RegisterModuleResources(const void* anchor, const ResourceEntry* entries, size_t count,
                                    const char* origin = nullptr);
// Removes a set registered before (the binary is being unloaded). Handles found in it become invalid.
GX_API void UnregisterModuleResources(const ResourceEntry* entries);

// A dialog template (DLGTEMPLATE or DLGTEMPLATEEX and their items) read back into fields.
struct DialogItemInfo {
    uint32_t helpId = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t id = 0; // 16 bits in a classic template (0xFFFF for -1)
    // The window class: a predefined ordinal (0x80 button, 0x81 edit, 0x82 static, 0x83 list box,
    // 0x84 scroll bar, 0x85 combo box) or a name.
    uint16_t classOrdinal = 0;
    std::u16string className;
    // The text: a string, or an ordinal (for example an icon's resource id) when titleIsOrdinal.
    bool titleIsOrdinal = false;
    uint16_t titleOrdinal = 0;
    std::u16string title;
    std::vector<uint8_t> creationData;
};

struct DialogTemplateInfo {
    bool extended = false; // DLGTEMPLATEEX
    uint32_t helpId = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    bool menuIsOrdinal = false;
    uint16_t menuOrdinal = 0;
    std::u16string menuName; // empty: no menu
    bool classIsOrdinal = false;
    uint16_t classOrdinal = 0;
    std::u16string className; // empty: the dialog class
    std::u16string title;
    bool hasFont = false; // DS_SETFONT (or DS_SHELLFONT)
    uint16_t pointSize = 0;
    uint16_t weight = 0;
    uint8_t italic = 0;
    uint8_t charset = 0;
    std::u16string typeface;
    std::vector<DialogItemInfo> items;
};

// Reads a dialog template of `size` bytes. False when it is cut short or malformed; every read is
// bounds-checked.
GX_API bool ParseDialogTemplate(const void* data, size_t size, DialogTemplateInfo& out);

} // namespace gx

extern "C" {
// The wide form of LoadStringA: copies at most bufferMax-1 units and a NUL and returns the count
// (0 and an empty buffer when the string does not exist). With bufferMax 0 it stores a read-only
// pointer to the string in the resource (not NUL-terminated) into *(LPCWSTR*)buffer and returns
// its length, as Windows does.
GX_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
}
