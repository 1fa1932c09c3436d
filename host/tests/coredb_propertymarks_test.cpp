// The property-mark service of the application, the property ids beyond the seven built-in ones,
// which graphic offers which id, and the log of property sets.
#include "coredb_fixture.h"

#include <appapi.h>
#include <coredb/geometry.h>
#include <coredb/graphicprops.h>
#include <coredb/properties.h>
#include <coredb/propertyextras.h>
#include <coredb/text.h>
#include <coredb/views.h>
#include <propertymarks.h>

#include <string>

namespace {

// Copies one char per UTF-16 unit, so just the low byte of each survives; that is enough for the
// plain ASCII names compared here. A null BSTR has length 0 and gives an empty string. The caller
// still owns the BSTR and frees it.
std::string Narrow(BSTR text) {
    std::string out;
    for (UINT i = 0; i < SysStringLen(text); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// Success hands over the reference that QueryInterface added, so each caller must Release the
// result. A missing service and a refused interface both come back as null, and the tests below
// compare against that.
IPropertyMarks* Marks(AppStruct* app) {
    IUnknown* service = AppGetServiceObject(app);
    void* marks = nullptr;
    if (!service || FAILED(service->QueryInterface(IID_IPropertyMarks, &marks))) return nullptr;
    return static_cast<IPropertyMarks*>(marks);
}

} // namespace

using PropertyMarksTest = DrawingTest;

TEST_F(PropertyMarksTest, DefaultGroupsAnswerThroughTheInterface) {
    IPropertyMarks* marks = Marks(app_);
    ASSERT_NE(marks, nullptr);
    LONG count = 0;
    ASSERT_EQ(marks->GetGroupCount(&count), S_OK);
    // Has to stop the test on a mismatch: count bounds the loop that indexes the five rows below.
    ASSERT_EQ(count, 5);
    struct Row {
        const char* group;
        DWORD data;
        std::vector<std::pair<const char*, LONG>> items;
    };
    // This id is not a fixed number. It is counted from the base id the application gives the
    // regeneration method, so it has to be worked out at run time.
    const LONG width = RegenMethodGetBaseID(app_, RegenMethodFromName(app_, "KVW25DblLine")) + 1;
    // A row's position is the group number and an item's position is the item number, so the order
    // matters. The last item's name is the literal text %s, which GetItemName is expected to
    // return unexpanded.
    const Row rows[] = {
        {"Pen", 1, {{"Color", 1}, {"Style", 2}, {"Width", 3}}},
        {"Layer", 2, {{"Layer", 5}}},
        {"Brush", 3, {{"Style", 6}, {"Color", 7}}},
        {"Text", 4, {{"Height", 15}, {"Style", 58}}},
        {"Object", 5, {{"%s", width}}},
    };
    for (LONG g = 0; g < count; ++g) {
        const Row& row = rows[g];
        BSTR name = nullptr;
        ASSERT_EQ(marks->GetGroupName(g, 0, &name), S_OK);
        EXPECT_EQ(Narrow(name), row.group);
        // The name belongs to the caller, and the same variable receives the item names further
        // down, so it is freed before it is reused.
        SysFreeString(name);
        // Starts at 7 so that a call which returns S_OK without writing the flags fails the check
        // for 0.
        DWORD data = 0, flags = 7;
        EXPECT_EQ(marks->GetGroupData(g, &data), S_OK);
        EXPECT_EQ(data, row.data);
        EXPECT_EQ(marks->GetGroupFlags(g, &flags), S_OK);
        EXPECT_EQ(flags, 0u) << row.group;
        LONG found = -1;
        // The search goes by the data value and answers the position: data 3 must give group 2.
        EXPECT_EQ(marks->FindGroup(row.data, &found), S_OK);
        EXPECT_EQ(found, g);
        LONG items = 0;
        ASSERT_EQ(marks->GetItemCount(g, &items), S_OK);
        // The item count bounds the inner loop's index into row.items, so a mismatch must end the
        // test here.
        ASSERT_EQ(size_t(items), row.items.size());
        for (LONG i = 0; i < items; ++i) {
            LONG id = 0, fg = -1, fi = -1;
            EXPECT_EQ(marks->GetItemProperty(g, i, &id), S_OK);
            EXPECT_EQ(id, row.items[size_t(i)].second);
            ASSERT_EQ(marks->GetItemName(g, i, 0, &name), S_OK);
            EXPECT_EQ(Narrow(name), row.items[size_t(i)].first);
            SysFreeString(name);
            EXPECT_EQ(marks->GetItemFlags(g, i, &flags), S_OK);
            EXPECT_EQ(flags, kPropertyMarked);
            // The way back from id to position: id 7 must lead to group 2, item 1. This holds only
            // while no id stands twice in the table.
            EXPECT_EQ(marks->FindProperty(id, &fg, &fi), S_OK);
            EXPECT_EQ(fg, g);
            EXPECT_EQ(fi, i);
        }
    }
    // Unknown ids and groups, out-of-range numbers, missing pointers; the unused slots keep their places.
    LONG g = 0, i = 0;
    DWORD flags = 0;
    // No default item has id 4. A search that finds nothing answers E_FAIL, while a position past
    // the end, such as item 3 of the three in group 0, answers E_INVALIDARG.
    EXPECT_EQ(marks->FindProperty(4, &g, &i), E_FAIL);
    EXPECT_EQ(marks->FindGroup(99, &g), E_FAIL);
    EXPECT_EQ(marks->GetItemFlags(0, 3, &flags), E_INVALIDARG);
    EXPECT_EQ(marks->SetGroupFlags(5, 1), E_INVALIDARG);
    EXPECT_EQ(marks->GetGroupCount(nullptr), E_POINTER);
    EXPECT_EQ(marks->Unused0(), E_NOTIMPL);
    EXPECT_EQ(marks->Unused19(), E_NOTIMPL);
    // Writes stay and are logged.
    EXPECT_EQ(marks->SetItemFlags(0, 1, 0), S_OK);
    EXPECT_EQ(marks->SetGroupFlags(3, 1), S_OK);
    // Exactly the two accepted writes are logged; the refused SetGroupFlags(5, 1) above left no
    // entry.
    EXPECT_EQ(HostTakePropertyMarkWrites(app_), (std::vector<std::string>{"SetItemFlags(0, 1, 0)", "SetGroupFlags(3, 1)"}));
    EXPECT_EQ(HostPropertyMarkGroups(app_)[0].items[1].flags, 0u);
    EXPECT_EQ(HostPropertyMarkGroups(app_)[3].flags, 1u);
    marks->Release();
}

TEST_F(PropertyMarksTest, ControlsReplaceGroupsAndDropInterfacesOrTheService) {
    // The new list replaces the defaults instead of adding to them, so id 5 is still found but id
    // 1 is not.
    HostSetPropertyMarkGroups(app_, {{"Only", 9, 1, {{"Layer", 5, 0}}}});
    IPropertyMarks* marks = Marks(app_);
    ASSERT_NE(marks, nullptr);
    LONG count = 0, g = -1, i = -1;
    marks->GetGroupCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(marks->FindProperty(5, &g, &i), S_OK);
    EXPECT_EQ(marks->FindProperty(1, &g, &i), E_FAIL);
    marks->Release();

    IUnknown* service = AppGetServiceObject(app_);
    void* all = nullptr;
    ASSERT_EQ(service->QueryInterface(IID_IPropertyMarksAll, &all), S_OK);
    static_cast<IUnknown*>(all)->Release();
    // The first switch governs IPropertyMarks, the second IPropertyMarksAll. They act on the
    // service pointer already obtained, so no new service has to be fetched to see the change.
    HostSetPropertyMarkInterfaces(app_, true, false);
    EXPECT_EQ(service->QueryInterface(IID_IPropertyMarksAll, &all), E_NOINTERFACE);
    HostSetPropertyMarkInterfaces(app_, false, true);
    EXPECT_EQ(Marks(app_), nullptr);
    EXPECT_EQ(service->QueryInterface(IID_IPropertyMarksAll, &all), S_OK);
    static_cast<IUnknown*>(all)->Release();

    HostSetPropertyMarkService(app_, false);
    EXPECT_EQ(AppGetServiceObject(app_), nullptr);
    // Switching the service back on does not bring back the single group set above.
    HostSetPropertyMarkService(app_, true);
    marks = Marks(app_);
    ASSERT_NE(marks, nullptr);
    marks->GetGroupCount(&count);
    EXPECT_EQ(count, 5); // a new service has the default groups
    marks->Release();
}

TEST_F(PropertyMarksTest, WhichGraphicOffersWhichIdAndTheirValues) {
    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(line, 0, 0, 0);
    AddPoint(line, 4, 2, 0);
    GraphicAdd(DrawingGetModelRoot(d_), line);
    GraphicStruct* box = NewGraphic(GRAPHIC_KIND_PLAIN);
    AddPoint(box, 0, 0, 0);
    AddPoint(box, 1, 0, 0);
    AddPoint(box, 1, 1, 0);
    // Closing the box is what makes the two brush ids, 6 and 7, available on it; the open line
    // does not offer them.
    GraphicRecSetClosed(box, GRAPHIC_CLOSED);
    GraphicAdd(DrawingGetModelRoot(d_), box);
    const TableEntry font = HostRegisterFont(app_, "Narrow", {0.8, 0.2, 0.7, 0, 0});
    HostTextStyleNew(d_, 0x20002, "Narrow", font);
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    GraphicAdd(DrawingGetModelRoot(d_), text);
    TextSetVWHAEx(text, nullptr, 0.0, 2.5, 0.0, "Ab", TEXT_JUST_LEFT);
    ASSERT_TRUE(GraphicSetStyle(text, d_, 0x20002, 0, 0));

    struct Row {
        LONG id;
        int line, box, text;
    };
    // Ids 1, 5, 25 and 30 are offered by all three graphics, 13, 15 and 58 by the text alone, and
    // 41, 57, 8 and 142 by none.
    const Row rows[] = {{1, 1, 1, 1},  {5, 1, 1, 1},  {6, 0, 1, 0},  {7, 0, 1, 0},  {13, 0, 0, 1},
                        {15, 0, 0, 1}, {25, 1, 1, 1}, {30, 1, 1, 1}, {41, 0, 0, 0}, {57, 0, 0, 0},
                        {58, 0, 0, 1}, {8, 0, 0, 0},  {142, 0, 0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(GraphicGetPropertyEnable(line, r.id, 3, 0), r.line) << r.id;
        EXPECT_EQ(GraphicGetPropertyEnable(box, r.id, 3, 0), r.box) << r.id;
        EXPECT_EQ(GraphicGetPropertyEnable(text, r.id, 3, 0), r.text) << r.id;
    }
    // Hyperlink and material: offered once present, set on any graphic.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"steel");
    EXPECT_EQ(GraphicSetProperty(line, HOST_PROPERTY_MATERIAL, VT_VARIANT, &v, 0), 1);
    // Frees the caller's string before the property is read back, so the stored value must not
    // depend on it.
    VariantClear(&v);
    EXPECT_EQ(GraphicGetPropertyEnable(line, HOST_PROPERTY_MATERIAL, 3, 0), 1);
    ASSERT_EQ(GraphicGetPropertyEx(line, HOST_PROPERTY_MATERIAL, 0, VT_VARIANT, &v, 0, 0), 1);
    EXPECT_EQ(v.vt, VT_BSTR);
    VariantClear(&v);

    // Text height and style; the geometry is read only; a line has no text height.
    v.vt = VT_R8;
    v.dblVal = 4.0;
    EXPECT_EQ(GraphicSetProperty(text, HOST_PROPERTY_TEXT_HEIGHT, VT_VARIANT, &v, 0), 1);
    EXPECT_EQ(GraphicSetProperty(line, HOST_PROPERTY_TEXT_HEIGHT, VT_VARIANT, &v, 0), 0);
    EXPECT_EQ(GraphicSetProperty(line, 28, VT_VARIANT, &v, 0), 0);
    ASSERT_EQ(GraphicGetPropertyEx(text, HOST_PROPERTY_TEXT_HEIGHT, 0, VT_VARIANT, &v, 0, 0), 1);
    EXPECT_DOUBLE_EQ(v.dblVal, 4.0);
    ASSERT_EQ(GraphicGetPropertyEx(line, 28, 0, VT_VARIANT, &v, 0, 0), 1);
    EXPECT_DOUBLE_EQ(v.dblVal, 4.0); // the last vertex's x
    ASSERT_EQ(GraphicGetPropertyEx(text, HOST_PROPERTY_STYLE, 0, VT_VARIANT, &v, 0, 0), 1);
    EXPECT_EQ(v.lVal, 0x20002);
    EXPECT_EQ(GraphicGetPropertyEx(line, HOST_PROPERTY_STYLE, 0, VT_VARIANT, &v, 0, 0), 0);

    // Refused sets are logged too, with answer 0, so the two failed calls count towards the five.
    // Reads add nothing. The order is style, material, text height, height on the line, then id
    // 28.
    const std::vector<HostSetPropertyCall> calls = HostTakeSetPropertyCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].id, HOST_PROPERTY_STYLE); // GraphicSetStyle
    EXPECT_EQ(calls[0].value, std::to_string(0x20002));
    EXPECT_EQ(calls[1].graphic, line);
    EXPECT_EQ(calls[1].value, "\"steel\"");
    EXPECT_EQ(calls[2].value, "4");
    EXPECT_EQ(calls[3].answer, 0);
    EXPECT_TRUE(HostTakeSetPropertyCalls().empty());

    char name[260] = "";
    // The answer is the length of the name without its terminator, 10 for TextHeight, and 0 for an
    // unknown id.
    EXPECT_EQ(GraphicGetPropertyName(text, 0, 15, name, 260), 10);
    EXPECT_STREQ(name, "TextHeight");
    EXPECT_GT(GraphicGetPropertyName(line, 0, 1, name, 260), 0);
    EXPECT_STREQ(name, "PenColor");
    EXPECT_EQ(GraphicGetPropertyName(line, 0, 99, name, 260), 0);
}

TEST_F(PropertyMarksTest, ClassPropertyCountWorkPlaneCopyAndPreset) {
    const LONG dbl = RegenMethodFromName(app_, "KVW25DblLine");
    // An unknown method also answers 0, so a zero count does not tell it from a method without
    // properties.
    EXPECT_EQ(RegenMethodPropertyCount(app_, dbl, nullptr), 4);
    EXPECT_EQ(RegenMethodPropertyCount(app_, RegenMethodFromName(app_, "Internal"), nullptr), 0);
    EXPECT_EQ(RegenMethodPropertyCount(app_, 9999, nullptr), 0);

    MatrixStruct* plane = WorkPlaneGetMatrix(d_);
    ASSERT_NE(plane, nullptr);
    EXPECT_NE(plane, DrawingGetWorkPlaneMatrix(d_));
    // WorkPlaneGetMatrix gives out a copy that the caller disposes of, unlike the matrix from
    // DrawingGetWorkPlaneMatrix, which is a different object.
    MatrixDispose(&plane);
    EXPECT_EQ(WorkPlaneGetMatrix(nullptr), nullptr);

    GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(d_), line);
    GraphicStruct* preset = kvMakePropValuesPreset(d_, line, 1, 0);
    EXPECT_NE(preset, nullptr);
    EXPECT_NE(preset, line);
    // With the preset switched off the call must answer null, not fall back to the line itself.
    HostSetPropValuesPreset(false);
    EXPECT_EQ(kvMakePropValuesPreset(d_, line, 1, 0), nullptr);
}
