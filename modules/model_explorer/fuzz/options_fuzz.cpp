// The palette window's settings over a settings file made from the input's bytes: the options and the
// list's and tree's column settings are loaded from the main palette's and a separate palette's
// sections, the values checked as a user may have edited them, the options written back and read again
// unchanged, and the layout computed for the loaded state at two sizes.
#include "gx_fuzz.h"
#include "palettelayout.h"
#include "palettesettings.h"

#include <uictrls.h>
#include <windows.h>

#include <cmath>
#include <string>

namespace {

// The settings file as the palette's store: a key that is not there reads as missing.
NObjSettingsStore FileStore(const std::string& path) {
    return {[path](const std::string& section, const std::string& key, std::string& value) {
                static const char kMissing[] = "\x01missing\x01";
                char buffer[256];
                GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissing, buffer, 255, path.c_str());
                if (std::string(buffer) == kMissing) return false;
                value = buffer;
                return true;
            },
            [path](const std::string& section, const std::string& key, const std::string& value) {
                return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) != 0;
            }};
}

void Check(bool ok, const char* what) {
    if (!ok) gxfuzz::Finding(what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = gxfuzz::WriteScratchFile("options.ini", data, size);
    const NObjSettingsStore store = FileStore(path);
    for (const char* title : {"Model Explorer", "Layers"}) {
        const BOOL separate = std::string(title) != "Model Explorer";
        NObjPaletteOptions options;
        NObjModuleOptions shared;
        LoadPaletteOptions(store, title, separate, options, shared);
        Check(std::isfinite(options.split) && options.split >= 0.0f && options.split <= 1.0f, "split factor out of range");
        Check(!separate || options.showTree == 0, "a separate palette shows its tree");
        Check(options.treeItemName.size() <= 255 && shared.galleryPath.size() <= 255, "a text longer than the buffer");

        // The list's and the tree's settings: extents clamped to what a list can show.
        for (const char* what : {"Controls", "Tree"}) {
            CControlsSettings settings;
            settings.Load(PaletteSection(title, what).c_str(), path.c_str());
            Check(settings.GetSize() <= CControlsSettings::kMaxEntries, "more column settings than the most");
            for (int i = 0; i < settings.GetSize(); ++i) {
                const SControlSetting& entry = settings.GetAt(i);
                Check(entry.cx >= 0 && entry.cx <= CControlsSettings::kMaxExtent && entry.cy >= 0 &&
                          entry.cy <= CControlsSettings::kMaxExtent,
                      "a column setting's extent is not clamped");
            }
        }

        // Written and read back unchanged (a text the file cannot hold, with a line end or blanks around
        // it, is not compared).
        if (SavePaletteOptions(store, title, options, shared)) {
            NObjPaletteOptions back;
            NObjModuleOptions sharedBack;
            LoadPaletteOptions(store, title, separate, back, sharedBack);
            Check(back.kindMask == options.kindMask, "the mask changed on its way through the file");
            Check(back.treeItemId == options.treeItemId, "the item id changed on its way through the file");
            Check(back.showToolbar == options.showToolbar, "the toolbar flag changed on its way through the file");
            Check(std::fabs(back.split - options.split) < 1e-5f, "the split factor changed on its way through the file");
            Check(sharedBack.leftAction == shared.leftAction, "the left action changed on its way through the file");
        }

        // The layout of the loaded state at two sizes.
        NObjLayout current;
        current.toolbar = {1, 1, 124, 37};
        current.tree = {3, 40, 123, 118};
        current.list = {3, 133, 123, 214};
        for (int width : {280, 60}) {
            const int height = width * 2;
            const NObjLayout out = StackedLayout(width, height, current, 26, options.showToolbar != 0,
                                                 options.showTree == 1 && !separate);
            Check(out.list.bottom == height - current.list.left, "the list does not reach the bottom");
            Check(out.toolbar.right - out.toolbar.left == width - 4, "the toolbar is not as wide as the palette");
            RECT below = out.list;
            MoveBelowToolbar(TRUE, 26, below);
            Check(below.bottom == out.list.bottom, "the control below the toolbar lost its bottom");
        }
    }
    return 0;
}
