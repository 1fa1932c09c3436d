// The application: one current application, made on first use, with its home folder, INI file,
// linear units, fonts, regen-method registry, materials and variables.
#include "records.h"
#include "appapi/dbnotifications.h"
#include "regenmodules.h"
#include "undo.h"

#include "hostcom.h"

#include <appapi.h>
#include <coredb/propertyextras.h>
#include <gxwin.h>
#include <hostframe.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <dlfcn.h>

namespace {

AppStruct* g_app = nullptr;
bool g_noApplication = false; // HostSetNoApplication
std::vector<AppStruct*> g_apps; // every live application record, the current one too
std::string g_homeDir; // set by HostSetHomeDir; empty: from the environment
std::string g_plugInDir; // set by HostSetPlugInDir; empty: the build's module folder
std::string g_iniFile;   // set by HostSetIniFile; empty: gxhost.ini in the home folder

// The module folder beside this library's folder (lib/../modules), with a trailing separator.
std::string DefaultPlugInDir() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<const void*>(&DefaultPlugInDir), &info) || !info.dli_fname) return "./";
    const std::string path = info.dli_fname;
    const size_t sep = gx::LastSeparator(path);
    const std::string lib = sep == std::string::npos ? std::string(".") : path.substr(0, sep);
    const size_t up = gx::LastSeparator(lib);
    return (up == std::string::npos ? std::string(".") : lib.substr(0, up)) + "/modules/";
}

AppStruct* MakeApp() {
    auto* app = new AppStruct;
    hostdb::FillDefaultLinearUnits(app);
    hostdb::FillDefaultFonts(app);
    app->regenMethods = hostdb::NewTable(TableKind::RegenMethods, app, nullptr);
    hostdb::RegisterBuiltinRegenClasses(app);
    hostdb::RegisterLoadedRegenModules(app);
    app->materials = hostdb::NewTable(TableKind::Materials, app, nullptr);
    app->variables = hostdb::NewTable(TableKind::Variables, app, nullptr);
    TableSetIntVar(app->variables, APP_VAR_IGES_READ_FLAG, 0);
    hostdb::FillPaletteVariableDefaults(app);
    // The profiles folder, as an installed host has it: profile files are written there. It is made by
    // the first write, so that a run that writes nothing leaves no home behind.
    gx::CreateFolderOnWrite(HostGetHomeDir() + "/Profiles");
    return app;
}

void DestroyApp(AppStruct* app) {
    hostdb::AnnounceAppEnding(app); // codes 10 for the drawings, then 7, before anything goes
    // The wrapper hears first, before anything of the record goes (it may ask for nothing then).
    if (IWrapperNotifySink* sink = app->wrapper) {
        app->wrapper = nullptr;
        sink->SetObject(nullptr);
    }
    if (app->comObject) hostdb::DetachAppComObject(app->comObject);
    app->comObject = nullptr;
    if (app->window) DestroyWindow(app->window);
    app->window = nullptr;
    g_apps.erase(std::remove(g_apps.begin(), g_apps.end(), app), g_apps.end());
    if (g_app == app) g_app = nullptr;
    hostdb::NotifyObjectGone(app);
    while (!app->drawings.empty()) {
        DrawingStruct* d = app->drawings.back();
        hostdb::DestroyDrawing(d); // removes itself from app->drawings
    }
    hostdb::DisposeTools(app);
    hostdb::DisposeTable(app->linearUnits);
    hostdb::DisposeTable(app->fonts);
    hostdb::DisposeTable(app->regenMethods);
    hostdb::DisposeTable(app->materials);
    hostdb::DisposeTable(app->variables);
    hostdb::DisposeTable(app->filters);
    hostdb::DisposeTable(app->namedColors);
    hostdb::DisposeTable(app->tieServers);
    hostdb::DisposeTable(app->renderEngines);
    hostdb::DisposePropertyMarks(app);
    HostHandleRelease(app);
    delete app;
}

struct DefaultUnit {
    const char* name;
    double millimetres;
    WORD flags;
};
// The host's linear units: metric first, then imperial (flag bit 0); after them the other lengths a
// DWG drawing may be measured in (the survey units of the United States are 1200/3937 m to the foot).
const DefaultUnit kDefaultUnits[] = {
    {"mm", 1.0, 0},  {"cm", 10.0, 0},  {"m", 1000.0, 0}, {"km", 1000000.0, 0},   {"u", 0.001, 0},
    {"in", 25.4, 1}, {"ft", 304.8, 1}, {"yd", 914.4, 1}, {"mi", 1609344.0, 1}, {"mil", 0.0254, 1},
    {"uin", 0.0000254, 1},
    {"ang", 1e-7, 0},
    {"nm", 1e-6, 0},
    {"dm", 100.0, 0},
    {"dam", 10000.0, 0},
    {"hm", 100000.0, 0},
    {"gm", 1e12, 0},
    {"au", 149597870700000.0, 0},
    {"ly", 9460730472580800000.0, 0},
    {"pc", 30856775814913673000.0, 0},
    {"usft", 1200000.0 / 3937.0, 1},
    {"usin", 100000.0 / 3937.0, 1},
    {"usyd", 3600000.0 / 3937.0, 1},
    {"usmi", 6336000000.0 / 3937.0, 1},
};

void SetUnits(AppStruct* app, const std::vector<HostLinearUnit>& units) {
    hostdb::DisposeTable(app->linearUnits);
    app->linearUnits = hostdb::NewTable(TableKind::LinearUnits, app, nullptr);
    for (const HostLinearUnit& u : units) {
        auto rec = std::make_unique<LinearUnitRec>();
        rec->millimetres = u.millimetres;
        rec->flags = u.flags;
        hostdb::AddEntry(app->linearUnits, u.name, std::move(rec));
    }
}

} // namespace

namespace hostdb {

AppStruct* CurrentAppOrNull() {
    return g_app;
}

AppStruct* NewCurrentApp() {
    AppStruct* app = MakeApp();
    g_apps.push_back(app);
    g_app = app;
    return app;
}

bool IsLiveApp(const AppStruct* app) {
    return app && std::find(g_apps.begin(), g_apps.end(), app) != g_apps.end();
}

void DisposeApp(AppStruct* app) {
    if (IsLiveApp(app)) DestroyApp(app);
}

void FillDefaultLinearUnits(AppStruct* app) {
    std::vector<HostLinearUnit> units;
    for (const DefaultUnit& u : kDefaultUnits)
        units.push_back({u.name, u.millimetres, u.flags});
    SetUnits(app, units);
}

} // namespace hostdb

// ---- host controls ------------------------------------------------------------------------------
void HostSetHomeDir(const std::string& dir) {
    g_homeDir = dir;
    // The platform's win.ini lives in the host's home too.
    gx::SetUserProfileFolder(dir);
}

void HostSetIniFile(const std::string& path) {
    g_iniFile = path;
}

void HostSetPlugInDir(const std::string& dir) {
    g_plugInDir = dir;
    if (!g_plugInDir.empty() && gx::LastSeparator(g_plugInDir) != g_plugInDir.size() - 1) g_plugInDir += '/';
}

void HostSetExecutableFolder(const std::string& dir) {
    gx::SetProgramPathOverride(dir.empty() ? std::string() : dir + "/gxhost");
}

std::string HostGetHomeDir() {
    if (!g_homeDir.empty()) return g_homeDir;
    if (const char* env = std::getenv("GX_HOME"); env && *env) return env;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.gxhost";
}

void HostSetNoApplication(bool none) {
    g_noApplication = none;
}

void HostResetApplication() {
    g_noApplication = false;
    hostdb::ClearDefaultTreeCalls();
    hostdb::ClearPropPageCalls();
    HostRecordViewportCalls(false);
    HostFailCall("");
    HostFailAppSlot(-1, S_OK);
    HostSetDBAPIResultOne(false);
    HostClearSlotCalls();
    HostClearScriptedPick();
    HostClearDbCalls();
    HostResetNotifyEngine();
    HostSetDrawingComObjects(true);
    HostSetViewportComObjects(true);
    HostSetPropValuesPreset(true);
    HostTakeSetPropertyCalls();
    HostResetFrameSettings();
    HostClearStyleCategories();
    HostResetGradientModes();
    hostdb::ResetStylePropertyFactories();
    hostdb::ReleaseRecordComObjects();
    hostdb::ClearStorageFiles();
    while (!g_apps.empty())
        DestroyApp(g_apps.back());
    g_app = nullptr;
}

bool HostSetCurrentApp(AppStruct* app) {
    if (!hostdb::IsLiveApp(app)) return false;
    g_app = app;
    return true;
}

void HostSetLinearUnits(AppStruct* app, const std::vector<HostLinearUnit>& units, bool present) {
    if (!app) app = AppGetCurrentApp();
    if (present)
        SetUnits(app, units);
    else
        hostdb::DisposeTable(app->linearUnits);
}

extern "C" {

AppStruct* AppGetCurrentApp() {
    if (g_noApplication) return nullptr;
    if (!g_app) hostdb::NewCurrentApp();
    return g_app;
}

int AppGetINIFileName(AppStruct* app, char* buf, int size) {
    // An application made with a profile of its own keeps its settings there.
    if (app && hostdb::IsLiveApp(app) && !app->profile.empty()) return hostdb::CopyText(app->profile, buf, size);
    if (!g_iniFile.empty()) return hostdb::CopyText(g_iniFile, buf, size);
    std::string home = HostGetHomeDir();
    // The home folder appears with the first setting saved, not on a read.
    gx::CreateFolderOnWrite(home);
    return hostdb::CopyText(home + "/gxhost.ini", buf, size);
}

int GetPlugInDir(int, char* buf, int size) {
    return hostdb::CopyText(g_plugInDir.empty() ? DefaultPlugInDir() : g_plugInDir, buf, size);
}

TableStruct* AppGetLUnits(AppStruct* app) {
    return app ? app->linearUnits : nullptr;
}

int AppGetLUnitValue(AppStruct* app, const char* name, int, double* size, WORD* flags) {
    if (!app || !name) return 0;
    TableEntryRec* e = hostdb::FindEntryByName(app->linearUnits, name);
    if (!e) return 0;
    auto* u = static_cast<LinearUnitRec*>(e->payload.get());
    if (size) *size = u->millimetres;
    if (flags) *flags = u->flags;
    return 1;
}

TableStruct* AppGetTableEx(AppStruct* app, int tableId) {
    if (!app) return nullptr;
    switch (tableId) {
    case APP_TABLE_LUNITS:
        return app->linearUnits;
    case APP_TABLE_FONTS:
        return app->fonts;
    case APP_TABLE_REGENMETHODS:
        return app->regenMethods;
    case APP_TABLE_MATERIALS:
        return app->materials;
    case APP_TABLE_VARIABLES:
        return hostdb::AppVariables(app);
    case APP_TABLE_FILTERS:
        return hostdb::AppFilters(app);
    case APP_TABLE_NAMEDCOLORS:
        return hostdb::AppNamedColors(app);
    case 32: // APP_TABLE_TIESERVERS of tieapi.h
        return hostdb::AppTieServers(app);
    case APP_TABLE_RENDERENGINES:
        return hostdb::AppRenderEngines(app);
    default:
        return nullptr;
    }
}

LONG AppRecBaseRegenID(const AppStruct* app) {
    return app ? app->baseRegenId : 0;
}

} // extern "C"
