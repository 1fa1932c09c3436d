// Named lights over the light graphics of a drawing: the type names and the palette's type list, the
// defaults of a created light, reading a light (and firing only on a change), the property writes
// with undo, the record rewritten only when it differs and then exactly, lights whose type the list
// lacks, deletion, naming, and light sets applied to the drawing's lights.
#include "namedlight.h"

#include "auxnames.h"
#include "metest.h"
#include "resource.h"

#include <gxole.h>
#include <hostfixture.h>
#include <uictrls/narray.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace lighttest {

// A light that counts the change notifications it fires.
class CountingLight : public CNamedLight {
public:
    CountingLight() : CNamedLight("", 0, 0) {}
    void FireChangeValue(UINT id) override {
        ++fired;
        CNamedLight::FireChangeValue(id);
    }
    int fired = 0;
};

RegenLightRecord Record(std::array<double, 3> position, std::array<double, 3> direction, USHORT type,
                        UINT32 colour = 0x123456) {
    RegenLightRecord r;
    std::copy(position.begin(), position.end(), r.position);
    std::copy(direction.begin(), direction.end(), r.direction);
    r.type = type;
    r.colour = colour;
    return r;
}

RegenLightRecord Read(GraphicStruct* light) {
    RegenLightRecord r;
    EXPECT_TRUE(ReadLightRecord(light, &r));
    return r;
}

VARIANT Vector(double x, double y, double z) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = CreateNArray(3);
    const double values[3] = {x, y, z};
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i)
        NArrayPutElement(v.parray, i, names[i], std::to_string(values[i]).c_str());
    return v;
}

} // namespace lighttest

using lighttest::CountingLight;
using lighttest::Read;
using lighttest::Record;
using metest::I4;

// The application is started as the host starts it, with its COM object, so that the host's
// selection refresh reaches it (HostSlotCalls).
class NamedLights : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        app_ = AppNewEx(nullptr, 0, "", 0, "ModelExplorer", 0, nullptr, &appObject_);
        ASSERT_NE(app_, nullptr);
        drawing_ = HostDrawingNew(app_);
        ASSERT_NE(drawing_, nullptr);
        AfxSetResourceHandle(metest::TestModule());
        AppRecSetActiveDrawing(app_, drawing_);
        g_pPropertiesInfoStuff = &props_;
        AddPropInfo(NOBJ_PROP_NAME, NOBJ_EDIT_TEXT, 31, 32, 6002, -1, 1);
        AddPropInfo(NOBJ_PROP_ACTIVE, NOBJ_EDIT_ACTION, 53, 54, 6002, 0, 0);
        const UINT names[6][3] = {{NOBJ_PROP_VISIBLE, NOBJ_PROP_SET_VISIBLE, 33},
                                  {NOBJ_PROP_COLOR, NOBJ_PROP_SET_COLOR, 35},
                                  {NOBJ_PROP_ON, NOBJ_PROP_SET_ON, 41},
                                  {NOBJ_PROP_LIGHT_TYPE, NOBJ_PROP_SET_LIGHT_TYPE, 55},
                                  {NOBJ_PROP_POSITION, NOBJ_PROP_SET_POSITION, 43},
                                  {NOBJ_PROP_TARGET, NOBJ_PROP_SET_TARGET, 45}};
        for (const auto& n : names) {
            AddPropInfo(n[0], NOBJ_EDIT_CHECK, n[2], n[2] + 1, 6002, 2, 0);
            AddPropInfo(n[1], NOBJ_EDIT_SWITCH, n[2], n[2] + 1, 6002, 3, 0);
        }
        method_ = RegenMethodFromName(app_, "KVLight");
        ASSERT_NE(method_, 0);
        base_ = RegenMethodGetBaseID(app_, method_, 0);
        HostClearSlotCalls();
    }
    void TearDown() override {
        lights_.RemoveAll();
        g_pPropertiesInfoStuff = nullptr;
        AfxSetResourceHandle(nullptr);
        HostDrawingClose(&drawing_);
        if (appObject_) appObject_->Release();
        HostTest::TearDown();
    }
    GraphicStruct* NewLight(const RegenLightRecord& r, const char* name = "") {
        GraphicStruct* g = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_CUSTOM);
        GraphicSetRegenMethod(g, method_);
        GraphicAdd(DrawingGetModelRoot(drawing_), g);
        SetLightGraphicParameters(g, &r);
        if (*name) SetGraphicAuxName(g, name);
        return g;
    }
    template <class Light = CNamedLight>
    Light* Attached(GraphicStruct* g) {
        auto* light = new Light();
        light->Attach(drawing_, DWORD(GraphicGetID(g)));
        lights_.Add(light);
        return light;
    }
    std::string StepTitle(int index = 0) {
        char title[64] = "";
        UndoEngineGetStepTitle(drawing_, 0, index, title, sizeof title);
        return title;
    }
    // A property of the light graphic; the two switches as 0 or 1.
    LONG Property(GraphicStruct* g, LONG offset) {
        LONG value = -1;
        RegenMethodGetPropertyEx(app_, method_, g, base_ + offset, 0, VT_I4, &value);
        return offset == kLightPropOn || offset == kLightPropVisible ? value != 0 : value;
    }
    std::vector<LONG> RefreshedSelections() {
        std::vector<LONG> out;
        for (const HostSlotCall& c : HostSlotCalls())
            if (c.slot == 46) out.push_back(c.args.empty() ? -1 : c.args[0]);
        return out;
    }

    IUnknown* appObject_ = nullptr;
    DrawingStruct* drawing_ = nullptr;
    CPropertiesInfo props_;
    CNamedObjectsArray lights_;
    LONG method_ = 0;
    LONG base_ = 0;
};

TEST_F(NamedLights, TypeNamesAndTheListThatNeverOffersParallelOrArea) {
    const std::pair<int, const char*> names[] = {
        {0, "AMBIENT      "}, {1, "POINT        "}, {2, "DIRECTIONAL  "}, {3, "HEADLIGHT    "},
        {4, "SPOT         "}, {5, "PARALLEL"},      {6, "SKY          "}, {7, "AREA"},
        {8, "Unknown"},       {0xFFFF, "Unknown"}};
    for (const auto& [code, text] : names) {
        char buffer[64];
        EXPECT_EQ(GetLightTypeName(WORD(code), buffer, sizeof buffer), int(std::strlen(text))) << code;
        EXPECT_STREQ(buffer, text) << code;
    }
    char cut[5];
    GetLightTypeName(LIGHT_TYPE_SPOT, cut, sizeof cut);
    EXPECT_STREQ(cut, "SPOT");
    // Index 0-5 are the codes 0, 1, 2, 3, 4, 6: the list never holds PARALLEL or AREA.
    const WORD codes[kLightTypeListSize] = {0, 1, 2, 3, 4, 6};
    CNamedLight light("Light_1", 0, 0);
    VARIANT list;
    VariantInit(&list);
    ASSERT_TRUE(light.GetPropValue(NOBJ_PROP_LIGHT_TYPE, &list));
    ASSERT_EQ(NArrayGetCount(list.parray), kLightTypeListSize);
    for (WORD i = 0; i < kLightTypeListSize; ++i) {
        EXPECT_EQ(LightTypeFromListIndex(i), codes[i]);
        EXPECT_EQ(ListIndexFromLightType(codes[i]), i);
        CString name;
        NArrayGetElement(list.parray, i, &name, nullptr);
        char expected[64];
        GetLightTypeName(codes[i], expected, sizeof expected);
        EXPECT_EQ(name, expected);
        EXPECT_NE(name, "PARALLEL");
        EXPECT_NE(name, "AREA");
    }
    EXPECT_EQ(NRadioArrayGetSelection(list.parray), 1); // POINT
    VariantClear(&list);
    EXPECT_FALSE(LightTypeListed(LIGHT_TYPE_PARALLEL));
    EXPECT_FALSE(LightTypeListed(LIGHT_TYPE_AREA));
    EXPECT_TRUE(LightTypeListed(LIGHT_TYPE_SKY));
}

// A new light from the template, created in the drawing as one undo step "Light", per type.
TEST_F(NamedLights, ACreatedLightHasTheTypesDefaults) {
    struct Row {
        int listIndex; // -1: the template's own choice
        USHORT type;
        double p7, p8;
    };
    const Row rows[] = {
        {-1, LIGHT_TYPE_POINT, 0.0, 1.0}, {0, LIGHT_TYPE_AMBIENT, 1.0, 0.0}, {5, LIGHT_TYPE_SKY, 0.0, 1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        auto* light = new CNamedLight("Light_1", 0, 0);
        lights_.Add(light);
        EXPECT_EQ(light->GetColor(), 0xC0C0C0);
        EXPECT_EQ(light->GetVisible(), 1);
        EXPECT_TRUE(light->IsActive());
        if (row.listIndex >= 0) {
            VARIANT list;
            VariantInit(&list);
            light->GetPropValue(NOBJ_PROP_LIGHT_TYPE, &list);
            NRadioArraySetSelection(list.parray, row.listIndex);
            EXPECT_TRUE(light->SetPropValue(NOBJ_PROP_LIGHT_TYPE, list)); // unattached: the object only
            VariantClear(&list);
        }
        const int steps = UndoEngineGetStepCount(drawing_, 0);
        ASSERT_TRUE(light->CreateAttachment(drawing_, 0));
        EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
        EXPECT_EQ(StepTitle(), "Light");
        GraphicStruct* g = light->GetGraphic();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(GetGraphicAuxName(g), "Light_1");
        const RegenLightRecord r = Read(g);
        EXPECT_EQ(r.on, 1);
        EXPECT_EQ(r.visible, 1);
        EXPECT_EQ(r.colour, 0xC0C0C0u);
        EXPECT_EQ(r.type, row.type);
        const double position[3] = {0, 0, 0}, direction[3] = {0, 0, 1};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.position[i], position[i]);
            EXPECT_EQ(r.direction[i], direction[i]);
        }
        const double params[9] = {0, 0, 0, 100.0, 0.5235987755982988, 0.47123889803846897, row.p7, row.p8, 0};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(r.params[i], params[i]) << "P" << i + 1;
        // Undo takes the new light out again.
        const LONG id = light->GetGraphicId();
        ASSERT_TRUE(UndoEngineUndo(drawing_));
        EXPECT_EQ(DrawingGetGraphicFromID(drawing_, id), nullptr);
        EXPECT_FALSE(light->CheckAttachment());
    }
}

TEST_F(NamedLights, ReadingALightFiresOnlyWhenSomethingDiffers) {
    GraphicStruct* g = NewLight(Record({1, 2, 3}, {0, 0, -1}, LIGHT_TYPE_SPOT), "Lamp");
    auto* light = Attached<CountingLight>(g);
    EXPECT_EQ(light->fired, 0); // attaching reads without firing
    EXPECT_EQ(light->GetName(), "Lamp");
    EXPECT_EQ(light->GetTypeSelection(), 4);
    EXPECT_EQ(light->GetColor(), 0x123456);
    ASSERT_TRUE(light->InitFromAttachment(TRUE));
    EXPECT_EQ(light->fired, 0); // the record matches the object
    UINT32 colour = 0xFF;
    RegenMethodSetProperty(app_, method_, g, base_ + kLightPropColor, VT_UI4, &colour);
    ASSERT_TRUE(light->InitFromAttachment(TRUE));
    EXPECT_EQ(light->fired, 1);
    EXPECT_EQ(light->GetColor(), 0xFF);
    // The object rewrites nothing when it already matches the record.
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    ASSERT_TRUE(light->UpdateAttachment());
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps);
    EXPECT_EQ(DrawingMapGetGraphicCopiesCount(drawing_, g), 1);
}

// Coordinates pass through the object's texts without losing a bit: rewriting a light from them keeps
// it exactly where it is, and reading it again sees no change.
TEST_F(NamedLights, CoordinatesKeepEveryDigitThroughTheTexts) {
    const double x = 1.0 / 3.0, y = 123456.78901234567, z = -2.5e-7;
    GraphicStruct* g = NewLight(Record({x, y, z}, {std::sqrt(2.0), 0, 1e-9}, LIGHT_TYPE_POINT));
    auto* light = Attached<CountingLight>(g);
    double position[3];
    light->GetPosition(position);
    EXPECT_EQ(position[0], x);
    EXPECT_EQ(position[1], y);
    EXPECT_EQ(position[2], z);
    ASSERT_TRUE(light->InitFromAttachment(TRUE));
    EXPECT_EQ(light->fired, 0);
    double direction[3];
    light->GetDirection(direction);
    // A colour edit leaves the position alone; a rewrite of the record finds nothing to change.
    VARIANT red = I4(RGB(255, 0, 0));
    ASSERT_TRUE(light->SetPropValue(NOBJ_PROP_COLOR, red));
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    ASSERT_TRUE(light->UpdateAttachment());
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps);
    const RegenLightRecord r = Read(light->GetGraphic());
    EXPECT_EQ(r.position[0], x);
    EXPECT_EQ(r.position[1], y);
    EXPECT_EQ(r.position[2], z);
    EXPECT_EQ(r.direction[0], direction[0]);
    EXPECT_EQ(r.direction[2], direction[2]);
    EXPECT_EQ(r.colour, UINT32(RGB(255, 0, 0)));
}

// A light whose type the list lacks shows no chosen entry, keeps its own code on every write and
// fires no change for its type, until the user chooses an entry.
TEST_F(NamedLights, ALightOfAnUnlistedTypeKeepsItsCode) {
    for (USHORT type : {LIGHT_TYPE_PARALLEL, LIGHT_TYPE_AREA}) {
        SCOPED_TRACE(type);
        GraphicStruct* g = NewLight(Record({0, 0, 5}, {0, 0, -1}, type));
        auto* light = Attached<CountingLight>(g);
        EXPECT_EQ(light->GetTypeSelection(), -1);
        EXPECT_EQ(light->GetLightType(), type);
        ASSERT_TRUE(light->InitFromAttachment(TRUE));
        EXPECT_EQ(light->fired, 0);
        // A new position rewrites the record: the type stays.
        VARIANT moved = lighttest::Vector(1, 0, 5);
        ASSERT_TRUE(light->SetPropValue(NOBJ_PROP_POSITION, moved));
        VariantClear(&moved);
        EXPECT_EQ(Read(light->GetGraphic()).position[0], 1.0);
        EXPECT_EQ(Read(light->GetGraphic()).type, type);
        // Writing the list back unchosen keeps the code as well.
        VARIANT list;
        VariantInit(&list);
        light->GetPropValue(NOBJ_PROP_LIGHT_TYPE, &list);
        ASSERT_TRUE(light->SetPropValue(NOBJ_PROP_LIGHT_TYPE, list));
        EXPECT_EQ(Read(light->GetGraphic()).type, type);
        // The user's choice is written.
        NRadioArraySetSelection(list.parray, 4);
        ASSERT_TRUE(light->SetPropValue(NOBJ_PROP_LIGHT_TYPE, list));
        VariantClear(&list);
        EXPECT_EQ(Read(light->GetGraphic()).type, LIGHT_TYPE_SPOT);
        EXPECT_EQ(light->GetLightType(), LIGHT_TYPE_SPOT);
    }
}

TEST_F(NamedLights, PropertyWritesReachTheGraphicWithUndo) {
    GraphicStruct* g = NewLight(Record({0, 0, 0}, {0, 0, 1}, LIGHT_TYPE_POINT));
    auto* light = Attached(g);
    GraphicSetSelected(g, 1);
    struct Row {
        const char* what;
        UINT id;
        LONG value;
        LONG offset;
        LONG before;
        std::vector<LONG> refreshed; // the host selection refreshed with these values
    };
    const Row rows[] = {
        {"on", NOBJ_PROP_ON, 0, kLightPropOn, 1, {}},
        {"active", NOBJ_PROP_ACTIVE, 1, kLightPropOn, 0, {}},
        {"colour", NOBJ_PROP_COLOR, 0x00FF00, kLightPropColor, 0x123456, {}},
        {"visible, selected", NOBJ_PROP_VISIBLE, 0, kLightPropVisible, 1, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HostClearSlotCalls();
        EXPECT_EQ(Property(g, row.offset), row.before);
        VARIANT v = I4(row.value);
        ASSERT_TRUE(light->SetPropValue(row.id, v));
        EXPECT_EQ(Property(g, row.offset), row.value);
        EXPECT_EQ(RefreshedSelections(), row.refreshed);
        VARIANT back;
        VariantInit(&back);
        ASSERT_TRUE(light->GetPropValue(row.id, &back));
        EXPECT_EQ(back.vt, VT_I4);
        EXPECT_EQ(back.lVal, row.value);
        ASSERT_TRUE(UndoEngineUndo(drawing_));
        EXPECT_EQ(Property(g, row.offset), row.before);
        ASSERT_TRUE(UndoEngineRedo(drawing_));
    }
    // A position or target of another type is ignored, and the call still succeeds.
    VARIANT text = I4(5);
    EXPECT_TRUE(light->SetPropValue(NOBJ_PROP_POSITION, text));
    EXPECT_EQ(Read(g).position[0], 0.0);
}

TEST_F(NamedLights, ANewPositionIsOneStepThatUndoTakesBack) {
    GraphicStruct* g = NewLight(Record({1, 1, 1}, {0, 0, -1}, LIGHT_TYPE_SPOT), "Spot");
    auto* light = Attached(g);
    const LONG id = light->GetGraphicId();
    VARIANT moved = lighttest::Vector(4, 5, 6);
    ASSERT_TRUE(light->SetPropValue(NOBJ_PROP_POSITION, moved));
    VariantClear(&moved);
    EXPECT_EQ(StepTitle(), "Modify");
    GraphicStruct* now = DrawingGetGraphicFromID(drawing_, id);
    ASSERT_NE(now, g); // an edited copy carries the ID
    EXPECT_EQ(Read(now).position[2], 6.0);
    EXPECT_EQ(GetGraphicAuxName(now), "Spot");
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, id), g);
    EXPECT_EQ(Read(g).position[2], 1.0);
    ASSERT_TRUE(light->InitFromAttachment(FALSE));
    double position[3];
    light->GetPosition(position);
    EXPECT_EQ(position[2], 1.0);
}

TEST_F(NamedLights, RenamingWritesTheAuxNameAndDeletingTakesTheLightOut) {
    GraphicStruct* g = NewLight(Record({0, 0, 0}, {0, 0, 1}, LIGHT_TYPE_POINT), "Point_1");
    auto* light = Attached(g);
    ASSERT_TRUE(metest::Rename(light, "Reading lamp"));
    EXPECT_EQ(GetGraphicAuxName(g), "Reading lamp");
    void* handle = nullptr;
    DWORD id = 0;
    ASSERT_TRUE(light->GetAttachment(&handle, &id));
    EXPECT_EQ(handle, drawing_);
    EXPECT_EQ(LONG(id), GraphicGetID(g));
    EXPECT_TRUE(light->IsAttached(drawing_, g, NOBJ_KIND_LIGHT));
    EXPECT_FALSE(light->IsAttached(drawing_, g, NOBJ_KIND_LIGHTSET));
    GraphicSetSelected(g, 1);
    EXPECT_FALSE(light->DeleteAttachment());
    EXPECT_EQ(StepTitle(), "Delete Light");
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, LONG(id)), nullptr);
    EXPECT_EQ(RefreshedSelections(), std::vector<LONG>{0});
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(DrawingGetGraphicFromID(drawing_, LONG(id)), g);
    ASSERT_TRUE(UndoEngineRedo(drawing_));
    // Unattached now: writes change the object only, a rename is refused.
    VARIANT v = I4(0);
    EXPECT_TRUE(light->SetPropValue(NOBJ_PROP_VISIBLE, v));
    EXPECT_EQ(light->GetVisible(), 0);
    EXPECT_FALSE(metest::Rename(light, "Gone"));
    EXPECT_FALSE(light->UpdateAttachment());
}

// A set of light copies carries the switched values over to the lights of the same name.
TEST_F(NamedLights, ALightSetAppliesItsMembersThroughItsSwitches) {
    GraphicStruct* g = NewLight(Record({0, 0, 0}, {0, 0, 1}, LIGHT_TYPE_POINT), "Desk");
    auto* desk = Attached(g);
    auto* set = new CNamedLightsSet("Evening", 0, 0);
    lights_.Add(set);
    set->GetMembers()->Add(
        desk->CreateCopy(nullptr, NOBJ_COPY_VALUES | NOBJ_COPY_MEMBERS | NOBJ_COPY_NOATTACH, nullptr, 0));
    VARIANT off = I4(0);
    ASSERT_TRUE(desk->SetPropValue(NOBJ_PROP_COLOR, I4(0x0000FF)));
    ASSERT_TRUE(desk->SetPropValue(NOBJ_PROP_ON, off));
    ASSERT_TRUE(set->SetPropValue(NOBJ_PROP_SET_ON, off)); // the on state is not carried over
    ASSERT_TRUE(set->SetActive(TRUE));
    EXPECT_EQ(desk->GetColor(), 0x123456);
    EXPECT_EQ(Property(g, kLightPropColor), 0x123456);
    EXPECT_FALSE(desk->IsActive());
    VARIANT value;
    VariantInit(&value);
    ASSERT_TRUE(set->GetPropValue(NOBJ_PROP_SET_ON, &value));
    EXPECT_EQ(value.lVal, 0);
    EXPECT_FALSE(set->CanEditProperties());
    CNamedLightsSet loose("Loose", 0, 0);
    EXPECT_FALSE(loose.SetActive(TRUE)); // no owning collection
}
