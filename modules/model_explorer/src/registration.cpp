// The tables of the palette's registration: properties, kinds and templates.
#include "registration.h"

#include "namedcamera.h"
#include "namedcategory.h"
#include "namedgraphic.h"
#include "namedlayer.h"
#include "namedlight.h"
#include "namedview.h"
#include "namedwplane.h"
#include "resource.h"

#include <afxwin.h>

namespace {

// Feeds two constant tables and ten template objects into the named-object framework, and takes
// them out again. Registration publishes the caller's two tables through globals, walks
// kProperties and kKinds row by row, then creates the templates with names from the string
// resources. HandValuesToKind later finds a property's edit kind through the published property
// table, so the globals must stay set while template files are being loaded. Unregistering clears
// the kinds, the tables and the globals.
struct PropRow {
    UINT id;
    int editKind;
    UINT nameId;
    UINT descId;
    int image;
};
// Many properties come as a pair sharing one name and description: the value itself and a
// NOBJ_EDIT_SWITCH row. For example, 10101 (check) and 10200 (switch) both use strings 33 and 34,
// with images 2 and 3. HandValuesToKind skips the NOBJ_EDIT_ACTION rows when it applies a file's
// values, so changing a row to or from that edit kind also changes what a file can set.
constexpr PropRow kProperties[] = {
    {0xFFFF, NOBJ_EDIT_TEXT, 31, 32, -1},        {0xFFFE, NOBJ_EDIT_ACTION, 53, 54, 0},
    {10101, NOBJ_EDIT_CHECK, 33, 34, 2},         {10200, NOBJ_EDIT_SWITCH, 33, 34, 3},
    {10102, NOBJ_EDIT_COLOR, 35, 36, 4},         {10201, NOBJ_EDIT_SWITCH, 35, 36, 4},
    {10103, NOBJ_EDIT_CHECK, 37, 38, 5},         {10202, NOBJ_EDIT_SWITCH, 37, 38, 6},
    {10104, NOBJ_EDIT_NUMBER, 39, 40, 7},        {10203, NOBJ_EDIT_SWITCH, 39, 40, 7},
    {10105, NOBJ_EDIT_CHECK, 41, 42, 15},        {10204, NOBJ_EDIT_SWITCH, 41, 42, 16},
    {10106, NOBJ_EDIT_VECTOR, 51, 52, 8},        {10205, NOBJ_EDIT_SWITCH, 51, 52, 8},
    {10107, NOBJ_EDIT_VECTOR, 43, 44, 9},        {10206, NOBJ_EDIT_SWITCH, 43, 44, 9},
    {10108, NOBJ_EDIT_VECTOR, 45, 46, 10},       {10207, NOBJ_EDIT_SWITCH, 45, 46, 10},
    {10109, NOBJ_EDIT_VECTOR, 47, 48, 11},       {10208, NOBJ_EDIT_SWITCH, 47, 48, 11},
    {10110, NOBJ_EDIT_VECTOR, 49, 50, 12},       {10209, NOBJ_EDIT_SWITCH, 49, 50, 12},
    {10113, NOBJ_EDIT_VECTOR, 1018, 1019, 8},    {10214, NOBJ_EDIT_CHECK, 58, 59, 33},
    {10215, NOBJ_EDIT_SWITCH, 58, 59, 34},       {10114, NOBJ_EDIT_ACTION, 1020, 1021, 20},
    {10115, NOBJ_EDIT_ACTION, 1022, 1023, 22},   {10116, NOBJ_EDIT_ACTION, 1024, 1025, 24},
    {10117, NOBJ_EDIT_CHECK, 1026, 1027, 27},    {10118, NOBJ_EDIT_CHECK, 1028, 1029, 29},
    {10212, NOBJ_EDIT_CHOICE, 55, 56, 26},       {10213, NOBJ_EDIT_SWITCH, 55, 56, 26},
    {10216, NOBJ_EDIT_CHOICE, 32773, 32774, 31}, {10217, NOBJ_EDIT_SWITCH, 32773, 32774, 31},
    {10218, NOBJ_EDIT_CHOICE, 32779, 32780, 32}, {10219, NOBJ_EDIT_SWITCH, 32779, 32780, 32},
    {10224, NOBJ_EDIT_CHOICE, 32825, 32824, 39}, {10225, NOBJ_EDIT_SWITCH, 32825, 32824, 39},
    {10226, NOBJ_EDIT_CHOICE, 32826, 32827, 40}, {10227, NOBJ_EDIT_SWITCH, 32826, 32827, 40},
    {10220, NOBJ_EDIT_CHECK, 32775, 32776, 35},  {10221, NOBJ_EDIT_SWITCH, 32775, 32776, 36},
    {10222, NOBJ_EDIT_NUMBER, 32777, 32778, 37}, {10223, NOBJ_EDIT_SWITCH, 32777, 32778, 37},
};

struct KindRow {
    int kind;
    // For a set, the kind of its members, else 0. GetNamedObjectTypeSetInfo searches by it: asked
    // for kind 7, it finds the row of kind 8.
    int memberKind;
    UINT nameId;
    UINT typeNameId;
    UINT templateIds[2]; // 0: none
    const char* extension;
    int image;
};
// Kind numbers must stay within 1 to 64, the range the lookups in templatefiles.cpp scan.
// Extensions must differ even without regard to case, because the first match wins: ".CMS" gives
// kind 8.
constexpr KindRow kKinds[] = {
    {15, 0, 10, 11, {0, 0}, "dp", 15},
    {16, 15, 12, 13, {74, 75}, "dps", 16},
    {7, 0, 2, 3, {0, 0}, "cm", 7},
    {8, 7, 4, 5, {70, 71}, "cms", 8},
    {9, 0, 6, 7, {0, 0}, "lt", 9},
    {10, 9, 8, 9, {72, 73}, "lts", 10},
    {1, 0, 14, 15, {0, 0}, "lr", 1},
    {2, 1, 16, 17, {66, 67}, "lrs", 2},
    {3, 0, 18, 19, {0, 0}, "wp", 3},
    {4, 3, 32789, 32788, {32828, 32829}, "wps", 3},
    {5, 0, 60, 61, {0, 0}, "vw", 5},
    {6, 5, 32790, 32791, {32830, 32831}, "vws", 5},
    {13, 0, 20, 21, {0, 0}, "wnd", 13},
    {14, 13, 22, 23, {68, 69}, "wns", 14},
    {11, 0, 62, 63, {0, 0}, "grp", 11},
    {12, 0, 64, 65, {0, 0}, "cat", 12},
};

// The result of LoadString is not checked: a missing string yields an empty text.
CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

// The globals keep the raw pointers, so both tables must outlive the registration, and templates
// must not be null.
void RegisterModelExplorerKinds(CPropertiesInfo* properties, CNamedObjectsArray* templates) {
    g_pPropertiesInfoStuff = properties;
    g_pNamedObjectsTemplates = templates;
    for (const PropRow& p : kProperties)
        AddPropInfo(p.id, p.editKind, p.nameId, p.descId, 6002, p.image, p.id == NOBJ_PROP_NAME ? 1 : 0);
    for (const KindRow& k : kKinds) {
        AddNamedObjectTypeInfo(k.kind, k.memberKind, 0, k.nameId, 1000, k.image, 0);
        SetNamedObjectTypeTemplateExtension(k.kind, k.extension);
        SetNamedObjectTypeName(k.kind, k.typeNameId, nullptr);
        // In kKinds the rows with template strings are exactly those with a member kind, so just
        // the sets get these names.
        if (k.templateIds[0]) SetNamedObjectTypeUINames(k.kind, k.templateIds[0], k.templateIds[1]);
    }
    // Templates: layer, layer set, work plane, view, camera, camera set, light, light set, graphic,
    // category, named from strings 32795 to 32804.
    UINT name = IDS_TEMPLATE_LAYER;
    // Each call takes the next string id, so the statements below must keep the order of the
    // strings: the layer gets 32795, the category 32804. A template inserted between them shifts
    // the name of each one after it.
    const auto next = [&] { return LoadText(name++); };
    templates->Add(new CNamedLayer(next(), 0, NOBJ_KIND_LAYER));
    templates->Add(new CNamedLayersSet(next(), 0, NOBJ_KIND_LAYERSET));
    templates->Add(new CNamedWPlane(next(), 0, NOBJ_KIND_WORKPLANE));
    templates->Add(new CNamedView(next(), 0, NOBJ_KIND_VIEW));
    templates->Add(new CNamedCamera(next(), 0, NOBJ_KIND_CAMERA));
    templates->Add(new CNamedCamerasSet(next(), 0, NOBJ_KIND_CAMERASET));
    templates->Add(new CNamedLight(next(), 0, NOBJ_KIND_LIGHT));
    templates->Add(new CNamedLightsSet(next(), 0, NOBJ_KIND_LIGHTSET));
    templates->Add(new CNamedGraphic(next(), 0, NOBJ_KIND_GRAPHIC));
    templates->Add(new CNamedCategory(next(), 0, NOBJ_KIND_CATEGORY));
}

// Null tables are skipped, but the kinds and both globals are cleared in any case.
void UnregisterModelExplorerKinds(CPropertiesInfo* properties, CNamedObjectsArray* templates) {
    DeleteAllNamedObjectTypeInfo();
    if (properties) properties->RemoveAll();
    if (templates) templates->RemoveAll();
    g_pPropertiesInfoStuff = nullptr;
    g_pNamedObjectsTemplates = nullptr;
}
