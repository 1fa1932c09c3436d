// The host's property-mark service: the application's service object answers IPropertyMarks, which
// sorts property ids into named groups (groups numbered from 0, items from 0 within their group) and
// keeps for each group and each item a flag word whose bit 0x1 means "marked" (the property is copied
// when one graphic's properties are painted onto another). The service object also answers a second
// interface, on which nothing is called: its presence lets a user mark every property at once.
// Tests replace the groups, drop either interface or the service object itself.
#pragma once

#include "coredb.h"

#include <objbase.h>
#include <oaidl.h>

#include <string>
#include <vector>

DEFINE_GUID(IID_IPropertyMarks, 0x37BE2F14, 0x2F5A, 0x4BF2, 0x9F, 0xEA, 0xE7, 0x8E, 0x7D, 0xC1, 0x78, 0xCB);
DEFINE_GUID(IID_IPropertyMarksAll, 0x03AB7BBF, 0x0CB6, 0x47F9, 0x90, 0x24, 0x56, 0x4B, 0xA7, 0x43, 0x63, 0xE1);

// Bit 0x1 of a group's or an item's flag word: marked.
inline constexpr DWORD kPropertyMarked = 0x1;

// The operations after IUnknown's, numbered from 0; the unused ones answer E_NOTIMPL and keep the
// used ones at their numbers. Failures: E_POINTER for a missing out pointer, E_INVALIDARG for a
// group or item out of range, E_FAIL for a group data or property id that no group holds.
struct IPropertyMarks : public IUnknown {
    STDMETHOD(Unused0)() PURE;                                              // 0
    STDMETHOD(Unused1)() PURE;                                              // 1
    STDMETHOD(Unused2)() PURE;                                              // 2
    STDMETHOD(Unused3)() PURE;                                              // 3
    STDMETHOD(Unused4)() PURE;                                              // 4
    STDMETHOD(Unused5)() PURE;                                              // 5
    STDMETHOD(Unused6)() PURE;                                              // 6
    STDMETHOD(GetGroupCount)(LONG* count) PURE;                             // 7
    STDMETHOD(GetItemCount)(LONG group, LONG* count) PURE;                  // 8
    STDMETHOD(Unused9)() PURE;                                              // 9
    STDMETHOD(Unused10)() PURE;                                             // 10
    // The group whose data word is `data`.
    STDMETHOD(FindGroup)(DWORD data, LONG* group) PURE;                     // 11
    // The group and item of a property id: the first item that holds it, in group order.
    STDMETHOD(FindProperty)(LONG id, LONG* group, LONG* item) PURE;         // 12
    STDMETHOD(GetGroupData)(LONG group, DWORD* data) PURE;                  // 13
    STDMETHOD(GetItemProperty)(LONG group, LONG item, LONG* id) PURE;       // 14
    // Names as new BSTRs the caller frees; the flag is accepted as the host takes it.
    STDMETHOD(GetGroupName)(LONG group, LONG flag, BSTR* name) PURE;        // 15
    STDMETHOD(GetItemName)(LONG group, LONG item, LONG flag, BSTR* name) PURE; // 16
    STDMETHOD(Unused17)() PURE;                                             // 17
    STDMETHOD(Unused18)() PURE;                                             // 18
    STDMETHOD(Unused19)() PURE;                                             // 19
    STDMETHOD(GetGroupFlags)(LONG group, DWORD* flags) PURE;                // 20
    STDMETHOD(SetGroupFlags)(LONG group, DWORD flags) PURE;                 // 21
    STDMETHOD(GetItemFlags)(LONG group, LONG item, DWORD* flags) PURE;      // 22
    STDMETHOD(SetItemFlags)(LONG group, LONG item, DWORD flags) PURE;       // 23
};

extern "C" {
// The application's service object (borrowed, the application keeps it; null when the host has none).
// Callers ask it for IPropertyMarks and release what they got after each use. Made with the
// application, with the default groups.
GX_API IUnknown* AppGetServiceObject(AppStruct* app);
} // extern "C"

// ---- the service's content and the controls of tests ----------------------------------------------
struct HostPropertyMarkItem {
    std::string name; // "%s": the graphic's own name of the property
    LONG id = 0;
    DWORD flags = kPropertyMarked;
};
struct HostPropertyMarkGroup {
    std::string name;
    DWORD data = 0;
    DWORD flags = 0;
    std::vector<HostPropertyMarkItem> items;
};
// The groups of a new service, every one unmarked and every item marked: "Pen" (colour 1, style 2,
// width 3), "Layer" (5), "Brush" (style 6, colour 7), "Text" (height 15, style 58) and "Object" with
// one item "%s", the first property of the application's "KVW25DblLine" class (its width). Data
// words 1 to 5 in that order.
GX_API std::vector<HostPropertyMarkGroup> HostDefaultPropertyMarkGroups(AppStruct* app);
// Replaces the groups of the application's service (null app: the current one).
GX_API void HostSetPropertyMarkGroups(AppStruct* app, const std::vector<HostPropertyMarkGroup>& groups);
// The groups as they stand now, with the flags the service's users wrote.
GX_API std::vector<HostPropertyMarkGroup> HostPropertyMarkGroups(AppStruct* app);
// Which interfaces the service object answers (both by default).
GX_API void HostSetPropertyMarkInterfaces(AppStruct* app, bool marks, bool markAll);
// Drops the service object (AppGetServiceObject answers null) or makes a new one with the default
// groups.
GX_API void HostSetPropertyMarkService(AppStruct* app, bool present);
// Every SetGroupFlags and SetItemFlags call so far, as "SetGroupFlags(g, flags)" and
// "SetItemFlags(g, i, flags)"; taking them clears the list.
GX_API std::vector<std::string> HostTakePropertyMarkWrites(AppStruct* app);
