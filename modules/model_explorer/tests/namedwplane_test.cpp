// Named work planes over a drawing's coordinate-system table: the template's world plane, the edits
// of the axes, the stored matrix read back exactly, kinds, the active state, activation through the
// main window, protection, names and undo.
#include "namedwplane.h"

#include "metest.h"
#include "textarrays.h"

#include <gxole.h>
#include <gxwin.h>
#include <hostfixture.h>

#include <array>
#include <cmath>

namespace wplanetest {

using Rows = std::array<double, 16>;

Rows RowsOf(const MatrixStruct* m) {
    Rows r{};
    for (int i = 0; i < 16; ++i)
        r[size_t(i)] = MatrixGetElement(m, i / 4, i % 4);
    return r;
}

VARIANT Vector(const char* x, const char* y, const char* z) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = CreateTextArray({x, y, z});
    return v;
}

double Dot(const Rows& m, int a, int b) {
    return m[size_t(a * 4)] * m[size_t(b * 4)] + m[size_t(a * 4 + 1)] * m[size_t(b * 4 + 1)] +
           m[size_t(a * 4 + 2)] * m[size_t(b * 4 + 2)];
}

} // namespace wplanetest

using wplanetest::Rows;
using wplanetest::RowsOf;
using wplanetest::Vector;
using wplanetest::Dot;

class NamedWPlanes : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AppRecSetActiveDrawing(app_, drawing_);
        AppGetWindow(app_); // made before the log is read: its creation messages are not the tests'
        HostTakeMainWindowLog();
        gx::ClearBeepLog();
    }
    // A plane made from the template and created in the host, owned by the collection.
    CNamedWPlane* NewPlane(const char* name) {
        CNamedWPlane* plane = tpl_.CreateNew(name, 0, nullptr, 0);
        EXPECT_TRUE(plane->CreateAttachment(drawing_, 0));
        planes_.Add(plane);
        return plane;
    }
    const MatrixStruct* Stored(CNamedWPlane* plane) { return UcsGetMatrix(drawing_, plane->GetUcsId()); }

    CNamedWPlane tpl_{"WorkPlane_#0", 0, NOBJ_KIND_WORKPLANE};
    CNamedObjectsArray planes_{1};
};

TEST_F(NamedWPlanes, ANewPlaneFromTheTemplateIsTheWorldPlaneMadeWithANullMatrix) {
    CNamedWPlane* plane = NewPlane("Ground");
    EXPECT_NE(plane->GetUcsId(), 0);
    EXPECT_EQ(Stored(plane), nullptr); // the identity goes to the host as null
    char name[64] = "";
    TableEntryGetName(UcsGetHandle(drawing_), plane->GetUcsId(), name, sizeof name);
    EXPECT_STREQ(name, "Ground");
    MatrixStruct* m = MatrixNewEx();
    ASSERT_TRUE(plane->GetMatrix(m));
    EXPECT_TRUE(MatrixIsIdentity(m));
    MatrixDispose(&m);
    VARIANT x;
    VariantInit(&x);
    ASSERT_TRUE(plane->GetPropValue(NOBJ_PROP_X_VECTOR, &x));
    EXPECT_EQ(TextArrayNumber(x.parray, 0), 1.0);
    EXPECT_EQ(TextArrayNumber(x.parray, 2), 0.0);
    VariantClear(&x);
}

// Editing one axis so that it leans against the other turns the other one: the X edit keeps X and
// turns Z, the up edit keeps Z and turns X. The stored matrix stays a rotation.
TEST_F(NamedWPlanes, AnAxisEditTurnsTheOtherAxis) {
    const double h = std::sqrt(0.5);
    struct Case {
        UINT property;
        int kept, turned; // rows of the matrix
    };
    for (const Case& c : {Case{NOBJ_PROP_X_VECTOR, 0, 2}, Case{NOBJ_PROP_UP_VECTOR, 2, 0}}) {
        CNamedWPlane* plane = NewPlane(c.property == NOBJ_PROP_X_VECTOR ? "X" : "Up");
        VARIANT v = Vector("1", "0", "1");
        ASSERT_TRUE(plane->SetPropValue(c.property, v));
        VariantClear(&v);
        ASSERT_NE(Stored(plane), nullptr);
        const Rows m = RowsOf(Stored(plane));
        EXPECT_NEAR(m[size_t(c.kept * 4)], h, 1e-12);
        EXPECT_NEAR(m[size_t(c.kept * 4 + 2)], h, 1e-12);
        EXPECT_NEAR(Dot(m, c.kept, c.turned), 0.0, 1e-12);
        EXPECT_NEAR(Dot(m, c.turned, c.turned), 1.0, 1e-12);
        EXPECT_TRUE(MatrixIsOrtho(Stored(plane)));
    }
    // Axes that cannot be made perpendicular: the stored matrix stays, the name is still written.
    CNamedWPlane* plane = NewPlane("Flat");
    VARIANT v = Vector("0", "0", "2");
    EXPECT_TRUE(plane->SetPropValue(NOBJ_PROP_X_VECTOR, v));
    VariantClear(&v);
    EXPECT_EQ(Stored(plane), nullptr);
    EXPECT_FALSE(plane->UpdateAttachment());
    // A value of another type is ignored.
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    EXPECT_TRUE(plane->SetPropValue(NOBJ_PROP_POSITION, number));
}

TEST_F(NamedWPlanes, ReadingAPlaneGivesBackTheStoredMatrixExactly) {
    MatrixStruct* turned = MatrixRotateZEx(nullptr, 0.1234567890123);
    const TableEntry id = UcsNew(drawing_, "Turned", turned);
    CNamedWPlane plane("", 0, 0);
    plane.Attach(drawing_, DWORD(id));
    EXPECT_STREQ(plane.GetName(), "Turned");
    MatrixStruct* built = MatrixNewEx();
    ASSERT_TRUE(plane.GetMatrix(built));
    EXPECT_EQ(RowsOf(built), RowsOf(turned)); // not the value reparsed from the texts
    // The texts hold 20 digits of the same plane.
    VARIANT x;
    VariantInit(&x);
    plane.GetPropValue(NOBJ_PROP_X_VECTOR, &x);
    EXPECT_NEAR(TextArrayNumber(x.parray, 0), std::cos(0.1234567890123), 1e-15);
    VariantClear(&x);
    MatrixDispose(&built);
    MatrixDispose(&turned);
}

TEST_F(NamedWPlanes, KindsAndTheActiveState) {
    CNamedWPlane* ground = NewPlane("Ground");
    CNamedWPlane* side = NewPlane("Side");
    VARIANT v = Vector("0", "1", "0");
    side->SetPropValue(NOBJ_PROP_UP_VECTOR, v);
    VariantClear(&v);
    GraphicStruct* plain = GraphicAdd(DrawingGetModelRoot(drawing_), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
    EXPECT_TRUE(ground->IsKind(drawing_, plain)); // no matrix: the identity plane
    EXPECT_FALSE(side->IsKind(drawing_, plain));
    GraphicSetMatrix(plain, Stored(side));
    EXPECT_TRUE(side->IsKind(drawing_, plain));
    EXPECT_FALSE(ground->IsKind(drawing_, plain));
    // Active: equal to the drawing's work plane, or lying in it (moved within it, turned about Z).
    auto active = [](CNamedWPlane* p) {
        VARIANT a;
        VariantInit(&a);
        p->GetPropValue(NOBJ_PROP_ACTIVE, &a);
        return a.lVal != 0;
    };
    EXPECT_TRUE(active(ground));
    EXPECT_FALSE(active(side));
    VertexStruct offset;
    VertexSet(&offset, 5, 7, 0);
    MatrixStruct* turned = MatrixRotateZEx(nullptr, 1.0);
    MatrixStruct* inPlane = MatrixOffsetEx(turned, &offset);
    MatrixDispose(&turned);
    WorkPlaneSetMatrix(drawing_, inPlane);
    EXPECT_TRUE(active(ground));
    VertexSet(&offset, 0, 0, 1);
    MatrixStruct* above = MatrixOffsetEx(nullptr, &offset);
    WorkPlaneSetMatrix(drawing_, above);
    EXPECT_FALSE(active(ground));
    MatrixDispose(&above);
    MatrixDispose(&inPlane);
}

TEST_F(NamedWPlanes, ActivatingSendsTheWorkPlaneToTheMainWindow) {
    CNamedWPlane* side = NewPlane("Side");
    VARIANT v = Vector("0", "1", "0");
    side->SetPropValue(NOBJ_PROP_UP_VECTOR, v);
    VariantClear(&v);
    const Rows expected = RowsOf(Stored(side));
    HostTakeMainWindowLog();
    ASSERT_TRUE(side->SetActive(TRUE));
    const std::vector<HostWindowMessage> log = HostTakeMainWindowLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, UINT(HOST_MSG_WORKPLANE));
    EXPECT_EQ(log[0].fields, (std::vector<INT32>{HostHandleToI4(drawing_), 0}));
    EXPECT_EQ(RowsOf(DrawingGetWorkPlaneMatrix(drawing_)), expected);
    EXPECT_TRUE(DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED);
    // Without an owning collection nothing happens.
    CNamedWPlane loose("Loose", 0, 0);
    EXPECT_FALSE(loose.SetActive(TRUE));
}

TEST_F(NamedWPlanes, ProtectionNamesAndDeletion) {
    CNamedWPlane* only = NewPlane("Only");
    EXPECT_FALSE(only->CanDelete()); // the last entry is kept
    EXPECT_FALSE(only->CanRename());
    CNamedWPlane* second = NewPlane("Second");
    EXPECT_TRUE(only->CanDelete());
    EXPECT_TRUE(second->CanRename());
    for (size_t length : {255u, 256u}) {
        const std::string name(length, 'n');
        const bool accepted = length < 256;
        EXPECT_EQ(metest::Rename(second, name), accepted) << length;
        EXPECT_EQ(gx::BeepLog().size(), accepted ? 0u : 1u) << length;
        gx::ClearBeepLog();
    }
    char stored[300] = "";
    TableEntryGetName(UcsGetHandle(drawing_), second->GetUcsId(), stored, sizeof stored);
    EXPECT_EQ(std::string(stored), std::string(255, 'n'));
    const TableEntry id = second->GetUcsId();
    EXPECT_TRUE(second->OnDelete());
    EXPECT_FALSE(IsTableEntryExists(UcsGetHandle(drawing_), id));
    EXPECT_FALSE(second->CheckAttachment());
    EXPECT_FALSE(metest::Rename(second, "Detached")); // a plane without its entry keeps its name
}

// A change inside the palette's undo record is one step that UndoEngineUndo takes back.
TEST_F(NamedWPlanes, EditsInsideAnUndoRecordAreUndone) {
    CNamedWPlane* plane = NewPlane("Plan");
    {
        CUndoRecord undo(GetModuleHandleA(nullptr), drawing_, 57, 0);
        VARIANT v = Vector("0", "1", "0");
        plane->SetPropValue(NOBJ_PROP_UP_VECTOR, v);
        VariantClear(&v);
        metest::Rename(plane, "Elevation");
    }
    ASSERT_NE(Stored(plane), nullptr);
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    EXPECT_EQ(Stored(plane), nullptr);
    char name[64] = "";
    TableEntryGetName(UcsGetHandle(drawing_), plane->GetUcsId(), name, sizeof name);
    EXPECT_STREQ(name, "Plan");
    ASSERT_TRUE(UndoEngineRedo(drawing_));
    EXPECT_NE(Stored(plane), nullptr);
    // A deletion inside one comes back with its name and matrix.
    const TableEntry id = plane->GetUcsId();
    {
        CUndoRecord undo(GetModuleHandleA(nullptr), drawing_, 57, 0);
        plane->DeleteAttachment();
    }
    EXPECT_FALSE(IsTableEntryExists(UcsGetHandle(drawing_), id));
    ASSERT_TRUE(UndoEngineUndo(drawing_));
    ASSERT_TRUE(IsTableEntryExists(UcsGetHandle(drawing_), id));
    TableEntryGetName(UcsGetHandle(drawing_), id, name, sizeof name);
    EXPECT_STREQ(name, "Elevation");
    EXPECT_NE(UcsGetMatrix(drawing_, id), nullptr);
}
