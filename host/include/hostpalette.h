// The host side of the palette protocol: a palette library loaded by path with its entries bound by
// name (PltQuery required, each other entry null when the library lacks it), what it answers about
// itself, and the palette libraries of the module folder and of its palette folder.
#pragma once

#include "coredb.h"
#include "gxole.h"
#include "olectl.h"
#include "oleauto.h"
#include "pltapi.h" // the entry points
#include "windows.h"

#include <memory>
#include <string>
#include <vector>

// The console's drag site (the console palette's own class).
class CZOZOziDrag;
typedef CZOZOziDrag* (*PltKVLQueryDragSiteProc)();

// The folder below the module folder that holds palette libraries.
inline constexpr const char* kHostPaletteFolder = "Palettes";

// What a palette answers about itself.
struct HostPaletteInfo {
    std::string file;        // the library's file name
    std::string name;        // PltGetName up to its command name
    std::string command;     // the command name ("#CMD_..."), empty when the name has none
    std::string description; // PltGetDescription
    LONG helpId = 0;         // PltGetHelpID, 0 without it
    std::string version;     // PltQuery(VT_I4 0) as text, empty for VT_EMPTY
    LONG paneHints[2] = {0, 0}; // PltQuery(VT_I2 0) and (VT_I2 1) as integers, 0 for other answers
};

class GX_API HostPalette {
public:
    enum class LoadStatus {
        Loaded,
        LoadFailed, // the library did not load
        NotPalette, // it exports no PltQuery
    };
    struct LoadResult {
        LoadStatus status = LoadStatus::LoadFailed;
        std::unique_ptr<HostPalette> palette; // set when Loaded
        std::string message;                  // why not, otherwise
    };
    // Loads the library at path and binds its entries; it stays loaded while the object lives.
    static LoadResult Load(const std::string& path);
    ~HostPalette();
    HostPalette(const HostPalette&) = delete;
    HostPalette& operator=(const HostPalette&) = delete;

    const std::string& Path() const { return path_; }
    HMODULE Module() const { return module_; }

    PltQueryProc query = nullptr;
    PltGetNameProc getName = nullptr;
    PltGetDescriptionProc getDescription = nullptr;
    PltGetHelpIDProc getHelpId = nullptr;
    PltGetPictureProc getPicture = nullptr;
    PltCreateWindowProc createWindow = nullptr;
    PltInitializeProc initialize = nullptr;
    PltTerminateProc terminate = nullptr;
    PltKVLQueryDragSiteProc queryDragSite = nullptr;

    // The answers of the entries it has.
    HostPaletteInfo Describe() const;

private:
    HostPalette() = default;
    std::string path_;
    HMODULE module_ = nullptr;
};

struct PaletteScan {
    std::vector<std::unique_ptr<HostPalette>> palettes; // the module folder's, then the palette folder's,
                                                        // each in file-name order
    std::vector<std::string> skipped;                   // libraries without PltQuery
    struct Failure {
        std::string path;
        std::string message;
    };
    std::vector<Failure> failures; // libraries that did not load
};
// Loads every "*.so" of the module folder and of its palette folder ("lib*.so" beside the modules
// are not modules) and keeps those exporting PltQuery; the others are freed again. A folder that does
// not exist adds nothing.
GX_API PaletteScan ScanPalettes(const std::string& moduleFolder);

// The palette's side: the version PltQuery answers, whatever is asked.
inline VARIANT PaletteVersion(float version) {
    VARIANT answer;
    VariantInit(&answer);
    answer.vt = VT_R4;
    answer.fltVal = version;
    return answer;
}

// The name PltGetName answers: the palette's name, "#" and its command.
inline BSTR PaletteNameAndCommand(const char* name, const char* command) {
    return gx::BstrFromAnsi(std::string(name) + "#" + command);
}

// The picture PltGetPicture answers, a picture object that owns the bitmap
// resource `id` of `module`; null when the module lacks it or no picture can be made.
inline IDispatch* PaletteBitmapPicture(HINSTANCE module, UINT id) {
    HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
    if (!bitmap) return nullptr;
    PICTDESC description{};
    description.cbSizeofstruct = sizeof description;
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = bitmap;
    IDispatch* picture = nullptr;
    if (FAILED(OleCreatePictureIndirect(&description, IID_IDispatch, TRUE, reinterpret_cast<void**>(&picture)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return picture;
}

// A palette module's descriptive exports, written inside its extern "C" block: PltQuery answers
// `version`; PltGetName and PltGetDescription the texts `loadText(id)` gives (a CString of the module's
// resources), the name followed by `command`; PltGetHelpID `helpId`; PltGetPicture the bitmap of
// `resources` (an expression, evaluated in the module's state).
#define GX_PALETTE_ABOUT_EXPORTS(version, loadText, nameId, command, descriptionId, helpId, resources, largeId,    \
                                 smallId)                                                                        \
    GX_EXPORT VARIANT PltQuery(VARIANT) {                                                                        \
        return PaletteVersion(version);                                                                          \
    }                                                                                                            \
    GX_EXPORT BSTR PltGetName() {                                                                                \
        AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                             \
        const CString name = loadText(nameId);                                                                   \
        return PaletteNameAndCommand(name, command);                                                             \
    }                                                                                                            \
    GX_EXPORT BSTR PltGetDescription() {                                                                         \
        AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                             \
        const CString text = loadText(descriptionId);                                                            \
        return gx::BstrFromAnsi(static_cast<LPCSTR>(text));                                                      \
    }                                                                                                            \
    GX_EXPORT LONG PltGetHelpID() {                                                                              \
        return helpId;                                                                                           \
    }                                                                                                            \
    GX_EXPORT IDispatch* PltGetPicture(BOOL large, BOOL) {                                                       \
        AFX_MANAGE_STATE(AfxGetStaticModuleState());                                                             \
        return PaletteBitmapPicture(resources, large ? (largeId) : (smallId));                                   \
    }
