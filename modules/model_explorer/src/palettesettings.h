// The palette window's settings: its own keys in the section "<title>-Options", the keys shared by all
// palettes in "Model Explorer-Options", read and written through a settings store given as two calls
// (the palette hands the controls library's INI string calls), and the checks on values a user may
// have edited.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The options every palette shares, reset to these defaults by each palette's constructor.
struct NObjModuleOptions {
    int leftAction = 0;  // 0 activate, 1 select by, 2 edit properties
    int rightAction = 2;
    std::string galleryPath = "C:\\";
    int nameConfirmation = 1;
};
// The module's one set of shared options.
NObjModuleOptions& GetNObjModuleOptions();
// What a double-click action value does: other values act as 0 for the left and 2 for the right.
int EffectiveLeftAction(int action);
int EffectiveRightAction(int action);

// A palette's own options.
struct NObjPaletteOptions {
    float split = 0.3f;
    std::string treeItemName;
    DWORD treeItemId = 0;
    int showToolbar = 1;
    int showTree = 1;
    DWORD kindMask = 0xFFFFFFFF;
};

// A settings store: read answers false for a missing key; write answers false on failure.
struct NObjSettingsStore {
    std::function<bool(const std::string& section, const std::string& key, std::string& value)> read;
    std::function<bool(const std::string& section, const std::string& key, const std::string& value)> write;
};

// "<title>-<what>": the palette's own sections ("Options", "Controls", "Tree").
std::string PaletteSection(const std::string& title, const char* what);
// The shared section.
inline constexpr const char* kNObjSharedSection = "Model Explorer-Options";

// Reads every key on its own: a missing key or a value that does not parse keeps the current one.
// TRUE only when every key was found and taken. In a separate palette the tree stays hidden.
BOOL LoadPaletteOptions(const NObjSettingsStore& store, const std::string& title, BOOL separate,
                        NObjPaletteOptions& options, NObjModuleOptions& shared);
// Writes the keys in their order; TRUE only when every write succeeded.
BOOL SavePaletteOptions(const NObjSettingsStore& store, const std::string& title, const NObjPaletteOptions& options,
                        const NObjModuleOptions& shared);

// The value checks. A split factor is a finite number from 0 to 1; a mask or an item id eight (or
// fewer) hexadecimal digits, with an optional "0x"; a flag or an action a whole number. Blanks around
// the value are allowed; anything else after it is not.
bool ParseSplitFactor(const std::string& text, float& value);
bool ParseHex32(const std::string& text, DWORD& value);
bool ParseInt(const std::string& text, int& value);
// "%08X".
std::string FormatHex32(DWORD value);
