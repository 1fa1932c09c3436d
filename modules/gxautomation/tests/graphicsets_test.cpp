// The Graphics collection, its enumerator, GraphicSet and GraphicSets, called by name as a script
// calls them, over a drawing whose tree the host builds: the members' answers, errors and host state
// as tables, enumerators over changing children, and the lifetimes of sets against their collection
// and Drawing object.
#include "application.h"
#include "drawing.h"
#include "grfobj.h"
#include "grfsobj.h"
#include "gsetobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <string>
#include <vector>

namespace graphicsets_test {

using gx::ole::DispatchResult;
using varianttest::Code;
using varianttest::Description;
using varianttest::I4;
using varianttest::R8;
using varianttest::Text;

// The same code comes back both for an object whose graphic was deleted and for AddGraphic of a
// graphic that already has a parent, so a row that must tell the two apart has to compare the
// description as well.
const HRESULT kDeleted = HRESULT(0x80040007);
const char* const kOutOfBounds = "Array index is out of bounds.";
const char* const kNotFound = "Element requested was not found in collection.";
const char* const kMismatch = "Input parameter type mismatch.";

// Both flags at once, as a script asks when its syntax does not show whether a member is a
// property or a method. Tests of members that act pass DISPATCH_METHOD alone.
constexpr WORD kGetOrCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// Builds an integer or Boolean argument of an exact VARTYPE, so that tests can probe which types a
// member accepts. Narrow types keep the low bits of the value, any nonzero value becomes
// VARIANT_TRUE (-1), and a type without a case of its own is written as a LONG.
VARIANT Typed(VARTYPE vt, LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
    case VT_I2: v.iVal = SHORT(value); break;
    case VT_UI2: v.uiVal = USHORT(value); break;
    case VT_UI1: v.bVal = BYTE(value); break;
    case VT_UI4: v.ulVal = ULONG(value); break;
    case VT_BOOL: v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: v.lVal = value;
    }
    return v;
}
// The VARIANT borrows the pointer without AddRef, so it must not go through VariantClear, which
// would release a reference it does not own.
VARIANT Object(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// A call by name; the arguments are the caller's (strings freed by the row tables' owners).
DispatchResult Call(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {},
                    WORD flags = kGetOrCall) {
    return gx::ole::DispatchCall(object, name, flags, args);
}
// The pointer is borrowed from the result and is good while that result lives. A failed call or a
// value of another type gives null, which lets the row tables compare failures against a null
// object.
IDispatch* Dispatch(const DispatchResult& r) {
    return r.value.vt == VT_DISPATCH ? r.value.pdispVal : nullptr;
}
// A value that is not VT_I4 becomes -999, so that a failed call cannot pass for a count or an
// index of 0.
LONG Long(const DispatchResult& r) {
    return r.value.vt == VT_I4 ? r.value.lVal : -999;
}

// Each test gets one open drawing, its Drawing object and the Graphics of its current root. The
// host pointers are used to build and inspect the tree, the dispatch pointers to call the members
// under test, and held_ owns the references behind the latter.
class SetsFixture : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        app = GetApplicationObject(FALSE);
        // Taken before the Drawing object exists, so that a test which lets go of every object can
        // expect the module's lock count to return to this number.
        locks_ = _pAtlModule->GetLockCount();
        IDrawing* object = nullptr;
        ASSERT_EQ(DrawingDispatchFromHost(drawing_, &object, TRUE, app), S_OK);
        // The reference is added before the pointer is stored in drawingObject_, so Release()
        // gives back just what the fixture owns, even if an ASSERT above ended SetUp early.
        object->AddRef();
        drawingObject_ = object;
        root_ = DrawingRecCurrentRoot(drawing_);
        ASSERT_NE(root_, nullptr);
        graphics_ = Take(Call(drawingObject_, u"Graphics"));
        HostClearSlotCalls();
    }
    // The order matters: objects are released while the drawing is still there, then the drawing
    // closes, and the application reference goes last.
    void TearDown() override {
        Release();
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    // May run twice, since LifetimesOfSets calls it in mid-test and TearDown calls it again: the
    // cleared vector and the null pointer make the second run do nothing. Pointers handed out by
    // Take or Wrap, graphics_ among them, must not be used afterwards unless the test holds a
    // reference of its own.
    void Release() {
        for (IDispatch* d : held_)
            d->Release();
        held_.clear();
        if (drawingObject_) drawingObject_->Release();
        drawingObject_ = nullptr;
    }
    // The object of a result, held by the fixture.
    IDispatch* Take(const DispatchResult& r) {
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. A
        // failure is reported here with its description, and the caller gets null.
        EXPECT_EQ(r.hr, S_OK) << Description(r);
        IDispatch* d = Dispatch(r);
        if (d) {
            d->AddRef();
            held_.push_back(d);
        }
        return d;
    }
    // Appends a new graphic to the parent, so the order of calls is the order of the indices. A
    // null name leaves the graphic unnamed, for tests that tell children apart by pointer.
    GraphicStruct* Child(GraphicStruct* parent, const char* name, int kind = GRAPHIC_KIND_CUSTOM) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        if (name) GraphicSetInfoString(g, name, 0);
        EXPECT_NE(GraphicAdd(parent, g), nullptr);
        return g;
    }
    // Every call adds one reference and one entry in held_, so wrapping the same graphic twice
    // stays balanced.
    IDispatch* Wrap(GraphicStruct* g) {
        IDispatch* d = nullptr;
        EXPECT_EQ(GraphicDispatchFromHost(g, &d, TRUE, app, nullptr), S_OK);
        d->AddRef();
        held_.push_back(d);
        return d;
    }
    // Goes back from an automation object to its host graphic, so that results can be compared
    // with the tree the test built. Failure gives null, and the rows that expect no item count on
    // that for a null object too.
    static GraphicStruct* HostOf(IDispatch* g) {
        GraphicStruct* out = nullptr;
        return SUCCEEDED(GraphicFromDispatch(g, &out)) ? out : nullptr;
    }
    // Item of each row's index: its failure, text and item (strings freed).
    struct ItemRow {
        const char* what;
        VARIANT index;
        HRESULT hr;
        // Null in the rows whose call fails.
        GraphicStruct* item;
        const char* text;
    };
    // Taking the array by reference lets the row count come from its type. The rows are not const
    // because their strings are freed as they are used, so a table serves for one call.
    template <size_t N>
    static void CheckItems(IDispatch* collection, ItemRow (&rows)[N]) {
        for (ItemRow& row : rows) {
            auto r = Call(collection, u"Item", {row.index});
            EXPECT_EQ(Code(r), row.hr) << row.what;
            EXPECT_EQ(Description(r), row.text) << row.what;
            EXPECT_EQ(HostOf(Dispatch(r)), row.item) << row.what;
            // Just the strings belong to the table. An object index borrows a pointer held by the
            // fixture, and clearing it would release that reference a second time.
            if (row.index.vt == VT_BSTR) VariantClear(&row.index);
        }
    }

    CApplicationObject* app = nullptr;
    IUnknown* unknown_ = nullptr;
    // Module lock count at the start, compared in LifetimesOfSets.
    LONG locks_ = 0;
    IDrawing* drawingObject_ = nullptr;
    // Borrowed: its reference is the entry Take made in held_.
    IDispatch* graphics_ = nullptr;
    GraphicStruct* root_ = nullptr;
    // One entry for each reference owned, so the same pointer may stand here more than once.
    std::vector<IDispatch*> held_;
};

// ---- Graphics ------------------------------------------------------------------------------------------

TEST_F(SetsFixture, ItemByIndexNameAndObject) {
    // Indices 0, 1 and 2 follow the order of creation. The first and last names differ in case
    // alone, which makes the name lookup choose between two matches.
    GraphicStruct* c[] = {Child(root_, "wall"), Child(root_, "door"), Child(root_, "WALL")};
    // The name exists below "door" but not among the root's own children, so the "unknown name"
    // row also shows that the lookup does not descend.
    GraphicStruct* other = Child(c[1], "abc"); // a grandchild: another parent
    GraphicStruct* upper = Child(c[0], "ABC");
    VARIANT byRef = I4(2);
    VARIANT ref;
    // Points at byRef, which must stay in scope until the rows have run. The index is followed to
    // the inner I4 of 2 and so finds the third child.
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &byRef;
    // With three children the valid indices are 0 to 2, so 3 is the first one out of range and -1
    // does not count from the end. The type is checked before the value: 1.0 and an unsigned byte
    // of 1 are refused although both would name an existing child.
    ItemRow rows[] = {
        {"I4", I4(0), S_OK, c[0], ""},
        {"I2", Typed(VT_I2, 1), S_OK, c[1], ""},
        {"UI2", Typed(VT_UI2, 2), S_OK, c[2], ""},
        {"UI4", Typed(VT_UI4, 1), S_OK, c[1], ""},
        {"by reference", ref, S_OK, c[2], ""},
        {"-1", I4(-1), DISP_E_BADINDEX, nullptr, kOutOfBounds},
        {"Count", I4(3), DISP_E_BADINDEX, nullptr, kOutOfBounds},
        {"1.0", R8(1.0), DISP_E_TYPEMISMATCH, nullptr, kMismatch},
        {"UI1", Typed(VT_UI1, 1), DISP_E_TYPEMISMATCH, nullptr, kMismatch},
        {"name ignoring case", Text(u"DOOR"), S_OK, c[1], ""},
        {"first of two names", Text(u"Wall"), S_OK, c[0], ""},
        {"unknown name", Text(u"abc"), DISP_E_BADINDEX, nullptr, kNotFound},
        {"child object", Object(Wrap(c[2])), S_OK, c[2], ""},
        {"object of another parent", Object(Wrap(other)), E_INVALIDARG, nullptr, "One or more arguments are invalid"},
    };
    CheckItems(graphics_, rows);
    // Item is the default member, and a name compares with the other case.
    auto child = Take(Call(graphics_, u"Item", {I4(0)}));
    // The Graphics of "wall", whose one child is "ABC". The same word that was unknown in the
    // root's collection is found here.
    auto sub = Take(Call(child, u"Graphics"));
    VARIANT lower = Text(u"abc");
    EXPECT_EQ(HostOf(Dispatch(Call(sub, u"Item", {lower}))), upper);
    VariantClear(&lower);
    EXPECT_EQ(Long(Call(graphics_, u"Count")), 3);
}

// An indexed loop meets the children in order however it walks, and sees a change of the children.
TEST_F(SetsFixture, IndexedLoopFollowsChanges) {
    std::vector<GraphicStruct*> c;
    for (int i = 0; i < 9; ++i)
        c.push_back(Child(root_, nullptr));
    // The order has a forward run, steps back (8 to 7, 3 to 2), jumps (7 to 3, 2 to 8) and a
    // return to the start, so an answer that depended on the position asked before would show up.
    for (LONG i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 3, 2, 8, 0})
        EXPECT_EQ(HostOf(Dispatch(Call(graphics_, u"Item", {I4(i)}))), c[size_t(i)]) << i;
    // Makes 4 the last position asked before the children change, so a position remembered from
    // this call would be stale after the disposal.
    Call(graphics_, u"Item", {I4(4)});
    // A copy, because GraphicDispose takes the address of the pointer it is given. The entry in c
    // is not read again.
    GraphicStruct* first = c.front();
    GraphicDispose(&first); // the children move up by one
    // Of the nine children c[0] is gone, so index 4 now means c[5] and index 5 means c[6].
    EXPECT_EQ(HostOf(Dispatch(Call(graphics_, u"Item", {I4(4)}))), c[5]);
    EXPECT_EQ(HostOf(Dispatch(Call(graphics_, u"Item", {I4(5)}))), c[6]);
}

TEST_F(SetsFixture, ParentRemoveAndAddGraphic) {
    GraphicStruct* a = Child(root_, "a");
    GraphicStruct* b = Child(root_, "b");
    GraphicStruct* inner = Child(a, "inner");
    // Parent: the Drawing object for the drawing's Graphics, the Graphic for any other.
    EXPECT_EQ(Dispatch(Call(graphics_, u"Parent")), static_cast<IDispatch*>(drawingObject_));
    IDispatch* aObject = Wrap(a);
    IDispatch* aGraphics = Take(Call(aObject, u"Graphics"));
    EXPECT_EQ(Dispatch(Call(aGraphics, u"Parent")), aObject);

    // Remove with a drawing: taken out, alive, left to the drawing's undo.
    auto removed = Call(graphics_, u"Remove", {I4(0)});
    ASSERT_EQ(removed.hr, S_OK);
    // The result still leads to the graphic although it has no parent any more, so the removal did
    // not dispose of it.
    EXPECT_EQ(HostOf(Dispatch(removed)), a);
    EXPECT_EQ(Long(Call(graphics_, u"Count")), 1);
    EXPECT_EQ(GraphicRecParent(a), nullptr);
    EXPECT_EQ(HostOf(Dispatch(Call(graphics_, u"Item", {I4(0)}))), b);
    // The undo puts the child back in its old place too: the rows below expect a as the first
    // child again.
    EXPECT_NE(UndoEngineUndo(drawing_), 0);
    EXPECT_EQ(Long(Call(graphics_, u"Count")), 2);

    // Without a drawing the child leaves its parent.
    IGraphic* loose = nullptr;
    // CreateInstance returns the object with one reference for the caller. That reference moves
    // into held_ as it is, unlike in Wrap, which has to add one.
    ASSERT_EQ(CGraphicClass::_CreatorClass::CreateInstance(nullptr, IID_IGraphic, reinterpret_cast<void**>(&loose)),
              S_OK);
    held_.push_back(loose);
    GraphicStruct* looseHost = HostOf(loose);
    GraphicStruct* looseChild = Child(looseHost, "x");
    IDispatch* looseGraphics = Take(Call(loose, u"Graphics"));
    // The result stays in scope because it holds the object of the removed child, which the last
    // two rows below pass to AddGraphic.
    auto taken = Call(looseGraphics, u"Remove", {I4(0)});
    EXPECT_EQ(taken.hr, S_OK);
    EXPECT_EQ(GraphicRecParent(looseChild), nullptr);

    // AddGraphic: a graphic with a parent belongs to another collection; a free one goes where asked.
    struct Row {
        const char* what;
        IDispatch* graphic;
        VARIANT before, after;
        HRESULT hr;
        const char* text;
        // For a refused row this is still a, which shows that the collection was left as it was.
        GraphicStruct* first; // the first child afterwards
    } rows[] = {
        {"parented", Wrap(inner), gxauto::vtMissing, gxauto::vtMissing, kDeleted,
         "The object cannot be a member of two collections.", a},
        {"before a child of another parent", Dispatch(taken), Object(Wrap(inner)), gxauto::vtMissing, E_INVALIDARG,
         "One or more arguments are invalid", a},
        {"before the first", Dispatch(taken), I4(0), gxauto::vtMissing, S_OK, "", looseChild},
    };
    // The rows build on one another: two refused calls leave a in front, then the accepted one
    // puts the loose child before index 0. The first row fails with the same code as a deleted
    // object, so its text is what identifies the reason.
    for (Row& row : rows) {
        auto r = Call(graphics_, u"AddGraphic", {Object(row.graphic), row.before, row.after}, DISPATCH_METHOD);
        EXPECT_EQ(Code(r), row.hr) << row.what;
        EXPECT_EQ(Description(r), row.text) << row.what;
        EXPECT_EQ(HostOf(Dispatch(Call(graphics_, u"Item", {I4(0)}))), row.first) << row.what;
    }
    // The two children restored by the undo and the one added.
    EXPECT_EQ(Long(Call(graphics_, u"Count")), 3);
}

TEST_F(SetsFixture, AddMakesAChildOfTheTypeAsked) {
    // A regen method number the host is expected to refuse. It is an I4 and so gets past the type
    // check, unlike True, and reaches the failure of the creation itself.
    const LONG unknownMethod = 0x7FFF0000;
    struct Row {
        const char* what;
        VARIANT type, regen;
        HRESULT hr;
        // Not read in the rows that fail, where 0 is a filler.
        int kind;
    } rows[] = {
        {"default", gxauto::vtMissing, gxauto::vtMissing, S_OK, GRAPHIC_KIND_CUSTOM},
        {"a name keeps 11", Text(u"x"), gxauto::vtMissing, S_OK, GRAPHIC_KIND_CUSTOM},
        {"an arc", Typed(VT_I2, GRAPHIC_KIND_ARC), gxauto::vtMissing, S_OK, GRAPHIC_KIND_ARC},
        {"1.5", R8(1.5), gxauto::vtMissing, DISP_E_TYPEMISMATCH, 0},
        {"regen method True", gxauto::vtMissing, Typed(VT_BOOL, 1), DISP_E_TYPEMISMATCH, 0},
        {"host creation fails", gxauto::vtMissing, I4(unknownMethod), E_UNEXPECTED, 0},
    };
    // Follows the successes through the loop. The three accepted rows raise it to 1, 2 and 3, and
    // a refused row must find it unchanged, so that a failed Add leaves no half-made child behind.
    LONG count = 0;
    for (Row& row : rows) {
        auto r = Call(graphics_, u"Add", {row.type, row.regen}, DISPATCH_METHOD);
        EXPECT_EQ(Code(r), row.hr) << row.what;
        // Freed before the branch for failures, so that no row skips it.
        if (row.type.vt == VT_BSTR) VariantClear(&row.type);
        if (FAILED(row.hr)) {
            EXPECT_EQ(Long(Call(graphics_, u"Count")), count) << row.what;
            continue;
        }
        GraphicStruct* made = HostOf(Dispatch(r));
        ASSERT_NE(made, nullptr) << row.what;
        EXPECT_EQ(GraphicRecKind(made), row.kind) << row.what;
        EXPECT_EQ(GraphicRecParent(made), root_) << row.what;
        EXPECT_EQ(GraphicRecFlags(made) & GRAPHIC_FLAG_FLAT, GRAPHIC_FLAG_FLAT) << row.what;
        EXPECT_EQ(Long(Call(graphics_, u"Count")), ++count) << row.what;
    }
}

TEST_F(SetsFixture, ClearTakesTheFilteredChildren) {
    struct Row {
        const char* what;
        VARIANT cosmeticOnly;
        HRESULT hr;
        // How many stay, not which: with three children to begin with, 1 means that two were
        // taken, 2 means one, and 3 means that the call was refused before it took any.
        LONG left; // of: a plain child, a cosmetic one, a generated one
    } rows[] = {
        {"missing: the ordinary ones", gxauto::vtMissing, S_OK, 1},
        {"0", I4(0), S_OK, 1},
        {"True", Typed(VT_BOOL, 1), DISP_E_TYPEMISMATCH, 3},
        {"0x100 is the cosmetic walk 0x200", I4(0x100), S_OK, 2},
        {"0x80 the generated children", I4(0x80), S_OK, 2},
    };
    for (Row& row : rows) {
        // Each row gets a parent of its own, since Clear uses up the children. Its new children do
        // not disturb the earlier rows, because the count is taken below this parent alone.
        GraphicStruct* parent = Child(root_, nullptr, GRAPHIC_KIND_PLAIN);
        Child(parent, "plain");
        GraphicStruct* cosmetic = Child(parent, "cosmetic");
        GraphicRecSetFlags(cosmetic, GraphicRecFlags(cosmetic) | GRAPHIC_FLAG_COSMETIC);
        // Generated children are attached through a separate host call, not through GraphicAdd, so
        // Child cannot make one.
        HostGraphicAddGenerated(parent, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
        IDispatch* children = Take(Call(Wrap(parent), u"Graphics"));
        auto r = Call(children, u"Clear", {row.cosmeticOnly}, DISPATCH_METHOD);
        EXPECT_EQ(Code(r), row.hr) << row.what;
        // Both kinds are asked for, so that the generated child is part of the count. With the
        // normal kind alone the rows could not show whether it was taken.
        EXPECT_EQ(GraphicCount(parent, 0, GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_GENERATED), row.left) << row.what;
    }
}

TEST_F(SetsFixture, SelectFindIndexGraphicFromIDAndDragOutline) {
    GraphicStruct* a = Child(root_, "a");
    GraphicStruct* b = Child(root_, "b");
    GraphicStruct* inner = Child(a, "inner");
    EXPECT_EQ(Call(graphics_, u"Select", {}, DISPATCH_METHOD).hr, S_OK);
    EXPECT_TRUE(GraphicGetSelected(a) && GraphicGetSelected(b));
    // Select reaches the direct children and does not descend into them.
    EXPECT_FALSE(GraphicGetSelected(inner));
    EXPECT_EQ(Call(graphics_, u"Unselect", {}, DISPATCH_METHOD).hr, S_OK);
    EXPECT_FALSE(GraphicGetSelected(a) || GraphicGetSelected(b));

    struct Row {
        const char* what;
        const char16_t* member;
        // A host handle for _FindIndex and a graphic ID for GraphicFromID, both passed as an I4.
        LONG argument;
        HRESULT hr;
        GraphicStruct* graphic; // GraphicFromID's
        // -999 marks the rows of the other member, whose result is an object and has no index to
        // compare.
        LONG index;             // _FindIndex's
    } rows[] = {
        {"index of b", u"_FindIndex", HostHandleToI4(b), S_OK, nullptr, 1},
        {"index of 0", u"_FindIndex", 0, E_INVALIDARG, nullptr, 0},
        {"index of a grandchild", u"_FindIndex", HostHandleToI4(inner), DISP_E_BADINDEX, nullptr, 0},
        {"ID of a grandchild", u"GraphicFromID", GraphicGetID(inner), S_OK, inner, -999},
        {"unknown ID", u"GraphicFromID", 0x7FFFFF, E_UNEXPECTED, nullptr, -999},
    };
    // The two members search different ranges: the grandchild is found by its ID but has no index
    // among the root's own children. A handle of 0 is refused as an argument, while a live graphic
    // below another parent is reported as not in the collection.
    for (const Row& row : rows) {
        auto r = Call(graphics_, row.member, {I4(row.argument)}, DISPATCH_METHOD);
        EXPECT_EQ(Code(r), row.hr) << row.what;
        if (row.graphic) {
            EXPECT_EQ(HostOf(Dispatch(r)), row.graphic) << row.what;
        }
        if (row.index != -999 && SUCCEEDED(row.hr)) {
            EXPECT_EQ(Long(r), row.index) << row.what;
        }
    }

    // CreateDragOutline wants a one-dimensional array of doubles.
    Graphics* direct = nullptr;
    // Called through the interface itself, so that a null pointer and an array of the wrong type
    // arrive exactly as given.
    ASSERT_EQ(graphics_->QueryInterface(IID_Graphics, reinterpret_cast<void**>(&direct)), S_OK);
    EXPECT_EQ(direct->CreateDragOutline(nullptr), E_POINTER);
    VARIANT longs;
    longs.vt = VT_ARRAY | VT_I4;
    longs.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    // One dimension is right but the elements are LONGs, so the refusal comes from the element
    // type.
    EXPECT_EQ(direct->CreateDragOutline(&longs), E_INVALIDARG);
    VariantClear(&longs);
    direct->Release();
}

TEST_F(SetsFixture, MembersOfADeletedParent) {
    GraphicStruct* a = Child(root_, "a");
    Child(a, "inner");
    IDispatch* children = Take(Call(Wrap(a), u"Graphics"));
    // Deletes the parent in the way undo can reverse, without disposing of it. The collection was
    // taken beforehand and outlives the deletion, which is the state the rows ask about.
    GraphicSetNormal(a, 0);
    struct Row {
        const char16_t* member;
        std::vector<VARIANT> args;
        // The members do not agree: reading, clearing and selecting answer E_UNEXPECTED, while
        // MoveRelative and AddGraphic report the lost object.
        HRESULT hr;
    } rows[] = {
        {u"Count", {}, E_UNEXPECTED},
        {u"Item", {I4(0)}, E_UNEXPECTED},
        {u"Clear", {}, E_UNEXPECTED},
        {u"Select", {}, E_UNEXPECTED},
        {u"MoveRelative", {R8(1), R8(0), R8(0)}, kDeleted},
        {u"AddGraphic", {Object(Wrap(GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1)))}, kDeleted},
    };
    for (Row& row : rows)
        EXPECT_EQ(Code(Call(children, row.member, row.args)), row.hr) << gx::WideToAnsi(row.member);
}

// Explode hands a group's three pieces to a set of its own, which has no owner: Delete keeps them.
TEST_F(SetsFixture, ExplodeOfAGroupFillsASetOfThree) {
    GraphicStruct* group = Child(root_, "group", GRAPHIC_KIND_GROUP);
    GraphicStruct* pieces[] = {Child(group, "p0"), Child(group, "p1"), Child(group, "p2")};
    auto r = Call(Take(Call(graphics_, u"Item", {I4(0)})), u"Explode", {}, DISPATCH_METHOD);
    ASSERT_EQ(r.hr, S_OK) << Description(r);
    // Borrowed from r, which therefore has to stay in scope for the rest of the test.
    IDispatch* set = Dispatch(r);
    ASSERT_EQ(Long(Call(set, u"Count")), 3);
    for (LONG i = 0; i < 3; ++i)
        EXPECT_EQ(HostOf(Dispatch(Call(set, u"Item", {I4(i)}))), pieces[i]) << i;
    // Without an owner there is no collection through which the set could reach a Drawing.
    EXPECT_EQ(Code(Call(set, u"Drawing")), E_UNEXPECTED);
    EXPECT_EQ(Call(set, u"Delete", {}, DISPATCH_METHOD).hr, S_OK);
    // Delete reported success, yet the three members are still there.
    EXPECT_EQ(Long(Call(set, u"Count")), 3);
    EXPECT_EQ(Long(Call(graphics_, u"Count")), 3); // the pieces took the group's place
}

// The transforms of a drawing's Graphics move the root with its children, in one undo step.
TEST_F(SetsFixture, TransformsForwardToTheParent) {
    Child(root_, "a");
    Child(root_, "b");
    // A baseline, because adding the children may have left steps of its own. The move is measured
    // as the difference, and one step for two children shows that they are not recorded one by
    // one.
    const int steps = UndoEngineGetStepCount(drawing_, 0);
    auto r = Call(graphics_, u"MoveRelative", {R8(0), R8(5), R8(0)}, DISPATCH_METHOD);
    EXPECT_EQ(r.hr, S_OK) << Description(r);
    EXPECT_NE(Dispatch(r), nullptr);
    EXPECT_EQ(UndoEngineGetStepCount(drawing_, 0), steps + 1);
}

// ---- the enumerator -----------------------------------------------------------------------------------

class EnumFixture : public SetsFixture {
protected:
    // An enumerator over the children of a free-standing Graphic.
    IEnumVARIANT* Enumerator(int children) {
        // Created with one reference, given back below once the enumerator exists. The parent
        // stands outside the drawing, so the enumerator is tested without one.
        IGraphic* parent = nullptr;
        EXPECT_EQ(CGraphicClass::_CreatorClass::CreateInstance(nullptr, IID_IGraphic, reinterpret_cast<void**>(&parent)),
                  S_OK);
        parent_ = HostOf(parent);
        kids_.clear();
        for (int i = 0; i < children; ++i)
            kids_.push_back(Child(parent_, nullptr));
        auto e = Call(Take(Call(parent, u"Graphics")), u"_NewEnum");
        parent->Release(); // the enumerator keeps it
        // Stays null if the enumerator could not be had, which the tests check first. Otherwise
        // QueryInterface adds a reference that the caller must release.
        IEnumVARIANT* out = nullptr;
        EXPECT_EQ(e.value.vt, VT_UNKNOWN);
        if (e.value.vt == VT_UNKNOWN)
            e.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&out));
        return out;
    }
    // Next(count): its HRESULT, and the children fetched.
    std::pair<HRESULT, std::vector<GraphicStruct*>> Next(IEnumVARIANT* e, ULONG count) {
        // The elements start out as zeros, which is VT_EMPTY, and just the slots below fetched are
        // read and cleared afterwards.
        std::vector<VARIANT> out(count);
        ULONG fetched = 0;
        const HRESULT hr = e->Next(count, out.data(), &fetched);
        std::vector<GraphicStruct*> got;
        for (ULONG i = 0; i < fetched; ++i) {
            // The host pointer is taken before the VARIANT is cleared, because clearing may
            // release the last reference to the object.
            got.push_back(HostOf(out[i].pdispVal));
            VariantClear(&out[i]);
        }
        return {hr, got};
    }
    GraphicStruct* parent_ = nullptr;
    std::vector<GraphicStruct*> kids_;
};

TEST_F(EnumFixture, NextSkipResetClone) {
    IEnumVARIANT* e = Enumerator(2);
    ASSERT_NE(e, nullptr);
    using Children = std::vector<GraphicStruct*>;
    struct Step {
        const char* what;
        // Selects the branch of the loop below. Reset ignores the count, and got is compared for
        // 'n' alone.
        char op; // n: Next(count), s: Skip(count), r: Reset
        ULONG count;
        HRESULT hr;
        Children got;
    } steps[] = {
        {"Next(3) over two", 'n', 3, S_FALSE, {kids_[0], kids_[1]}},
        {"Next at the end", 'n', 1, S_FALSE, {}},
        {"Reset", 'r', 0, S_OK, {}},
        {"Skip(1)", 's', 1, S_OK, {}},
        {"Next(1)", 'n', 1, S_OK, {kids_[1]}},
        {"Skip past the end", 's', 2, S_FALSE, {}},
        {"Reset again", 'r', 0, S_OK, {}},
        {"Next(1) once more", 'n', 1, S_OK, {kids_[0]}},
    };
    // All steps share one enumerator, so each starts where the one before stopped. After Reset,
    // Skip(1) passes kids_[0], Next(1) fetches kids_[1], and Skip(2) finds nothing left and
    // answers S_FALSE. Inserting a step shifts the expectations of those after it.
    for (const Step& s : steps) {
        if (s.op == 'n') {
            auto [hr, got] = Next(e, s.count);
            EXPECT_EQ(hr, s.hr) << s.what;
            EXPECT_EQ(got, s.got) << s.what;
        } else {
            EXPECT_EQ(s.op == 's' ? e->Skip(s.count) : e->Reset(), s.hr) << s.what;
        }
    }
    // A clone starts at the beginning; a count above one wants the fetched count.
    IEnumVARIANT* clone = nullptr;
    // At this point e has already handed out kids_[0], yet the clone lists both children, so the
    // position is not carried over.
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(Next(clone, 2).second, (Children{kids_[0], kids_[1]}));
    VARIANT out[2];
    // The fetched count may be null for a request of one element, but not for two, where the
    // caller could not tell how many slots were filled.
    EXPECT_EQ(e->Next(2, out, nullptr), E_POINTER);
    EXPECT_EQ(e->Clone(nullptr), E_POINTER);
    clone->Release();
    e->Release();
}

// The current child is disposed of under the enumerator: the walk ends, and nothing freed is read.
TEST_F(EnumFixture, CurrentChildDisposedEndsTheWalk) {
    IEnumVARIANT* e = Enumerator(3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Next(e, 1).second, std::vector<GraphicStruct*>{kids_[0]});
    // GraphicDispose gets the address of a copy, so kids_ keeps its entries and the indices below
    // stay as they were.
    GraphicStruct* current = kids_[0];
    GraphicDispose(&current);
    // kids_[1] and kids_[2] are still in the parent, but the walk stood on the disposed child and
    // has no place to go on from. It reports the end with S_FALSE and no elements.
    auto [hr, got] = Next(e, 2);
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_TRUE(got.empty());
    // Reset walks what is left.
    e->Reset();
    EXPECT_EQ(Next(e, 3).second, (std::vector<GraphicStruct*>{kids_[1], kids_[2]}));
    e->Release();
}

// ---- GraphicSet and GraphicSets -----------------------------------------------------------------------

class SetFixture : public SetsFixture {
protected:
    void SetUp() override {
        SetsFixture::SetUp();
        // Needs the Drawing object made by the base class, so it comes after that SetUp.
        sets_ = Take(Call(drawingObject_, u"GraphicSets"));
    }
    // A set made by GraphicSets.Add, held by the fixture.
    IDispatch* NewSet(VARIANT name = gxauto::vtMissing, bool temporary = false) {
        auto r = Call(sets_, u"Add", {name, Typed(VT_BOOL, temporary)}, DISPATCH_METHOD);
        // Takes over the name: the parameter is a shallow copy, so this frees the caller's string,
        // and a VARIANT passed here must not be used again. A plain Call leaves its strings to the
        // caller.
        if (name.vt == VT_BSTR) VariantClear(&name);
        // The reference kept by Take is also what keeps a temporary set in the list, since one
        // that nobody holds goes at once.
        return Take(r);
    }
    IDispatch* sets_ = nullptr;
};

TEST_F(SetFixture, GraphicSetsItemAndAdd) {
    // The six sets take positions 0 to 5 in this order: two unnamed, two named "walls", one with
    // an empty name and one given a number for a name.
    IDispatch* unnamed[] = {NewSet(), NewSet()};
    IDispatch* walls = NewSet(Text(u"walls"));
    IDispatch* walls2 = NewSet(Text(u"walls"));
    IDispatch* empty = NewSet(Text(u""));
    IDispatch* number = NewSet(I4(5));
    (void)walls2;
    struct Row {
        const char* what;
        VARIANT index;
        IDispatch* set;
    } rows[] = {
        {"position 0", I4(0), unnamed[0]},
        {"position 1 as I2", Typed(VT_I2, 1), unnamed[1]},
        {"other capitals, the first of two", Text(u"WALLS"), walls},
        {"empty name", Text(u""), empty},
        {"no such name", Text(u"doors"), nullptr},
        {"out of range", I4(9), nullptr},
        {"a Graphic", Object(Wrap(Child(root_, nullptr))), nullptr},
        {"a real", R8(0), nullptr},
    };
    for (Row& row : rows) {
        auto r = Call(sets_, u"Item", {row.index});
        // One code and one text cover every refusal here. A wrong type is reported like a missing
        // element, unlike in Graphics and GraphicSet, which answer a type mismatch.
        EXPECT_EQ(Code(r), row.set ? S_OK : DISP_E_BADINDEX) << row.what;
        EXPECT_EQ(Description(r), row.set ? "" : kNotFound) << row.what;
        EXPECT_EQ(Dispatch(r), row.set) << row.what;
        if (row.index.vt == VT_BSTR) VariantClear(&row.index);
    }
    EXPECT_EQ(Code(Call(number, u"Name")), E_FAIL); // a number is no name
    EXPECT_EQ(Long(Call(sets_, u"Count")), 6);
    // A temporary set kept by nobody goes at once; one kept is listed while it is held.
    Call(sets_, u"Add", {gxauto::vtMissing, Typed(VT_BOOL, 1)}, DISPATCH_METHOD);
    // The result of the call above was a temporary that ended with its statement, taking the last
    // reference with it, so the count is back at six.
    EXPECT_EQ(Long(Call(sets_, u"Count")), 6);
    {
        // The variable alone keeps this set alive, so the closing brace ends it and the count
        // falls from 7 to 6.
        auto kept = Call(sets_, u"Add", {gxauto::vtMissing, Typed(VT_BOOL, 1)}, DISPATCH_METHOD);
        EXPECT_EQ(Long(Call(sets_, u"Count")), 7);
    }
    EXPECT_EQ(Long(Call(sets_, u"Count")), 6);
    EXPECT_EQ(Dispatch(Call(sets_, u"Parent")), static_cast<IDispatch*>(drawingObject_));
    EXPECT_EQ(Dispatch(Call(sets_, u"Drawing")), static_cast<IDispatch*>(drawingObject_));
    // The enumerator lists the sets in order.
    auto e = Call(sets_, u"_NewEnum");
    CComPtr<IEnumVARIANT> sets;
    ASSERT_EQ(e.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&sets)), S_OK);
    VARIANT first[2];
    ULONG fetched = 0;
    // S_OK and not S_FALSE, because both elements asked for were available among the six. Each
    // comes with a reference, which the VariantClear calls below give back.
    EXPECT_EQ(sets->Next(2, first, &fetched), S_OK);
    EXPECT_EQ(first[0].pdispVal, unnamed[0]);
    EXPECT_EQ(first[1].pdispVal, unnamed[1]);
    VariantClear(&first[0]);
    VariantClear(&first[1]);
}

TEST_F(SetFixture, GraphicSetMembers) {
    GraphicStruct* a = Child(root_, "ABC");
    GraphicStruct* b = Child(root_, "abc");
    GraphicStruct* flagged = Child(root_, "flagged");
    GraphicRecSetFlags(flagged, GraphicRecFlags(flagged) | 0x8);
    IDispatch* set = NewSet(Text(u"s"));
    // The same graphic goes in twice and is kept twice, giving a, b, a. A set is an ordered list,
    // and the rows below rely on index 2 being a again.
    for (GraphicStruct* g : {a, b, a})
        EXPECT_EQ(Call(set, u"AddGraphic", {Object(Wrap(g))}, DISPATCH_METHOD).hr, S_OK);
    EXPECT_EQ(Long(Call(set, u"Count")), 3);
    // "abc" matches the name of b exactly but finds a, named "ABC", since case is ignored and the
    // lower index wins.
    ItemRow rows[] = {
        {"I4", I4(1), S_OK, b, ""},
        {"UI4", Typed(VT_UI4, 2), S_OK, a, ""},
        {"lower case, the first of two", Text(u"abc"), S_OK, a, ""},
        {"-1", I4(-1), DISP_E_BADINDEX, nullptr, kOutOfBounds},
        {"Count", I4(3), DISP_E_BADINDEX, nullptr, kOutOfBounds},
        {"2.0", R8(2.0), DISP_E_TYPEMISMATCH, nullptr, kMismatch},
        {"UI1", Typed(VT_UI1, 0), DISP_E_TYPEMISMATCH, nullptr, kMismatch},
        {"no such name", Text(u"x"), DISP_E_BADINDEX, nullptr, kNotFound},
    };
    CheckItems(set, rows);
    // Remove takes out the first of the repeated member only; a null result changes nothing.
    GraphicSet* direct = nullptr;
    ASSERT_EQ(set->QueryInterface(IID_GraphicSet, reinterpret_cast<void**>(&direct)), S_OK);
    VARIANT zero = I4(0);
    // The pointer is checked before the removal. Otherwise the member would be gone with nobody
    // receiving it, and the count below would read 2.
    EXPECT_EQ(direct->Remove(&zero, nullptr), E_POINTER);
    EXPECT_EQ(Long(Call(set, u"Count")), 3);
    EXPECT_EQ(HostOf(Dispatch(Call(set, u"Remove", {I4(0)}, DISPATCH_METHOD))), a);
    // Taking index 0 out of a, b, a leaves b, a. Had every entry for a been removed, index 1 would
    // no longer exist.
    EXPECT_EQ(HostOf(Dispatch(Call(set, u"Item", {I4(1)}))), a);
    direct->Release();

    // Clear with a filter takes the members whose graphic's flag word shares a bit with it; a member
    // whose graphic was deleted cannot be read and stays.
    GraphicStruct* gone = Child(root_, "gone");
    struct ClearRow {
        const char* what;
        VARIANT cosmeticOnly;
        HRESULT hr;
        // The members expected to stay, in their order in the set.
        std::vector<GraphicStruct*> left;
    } clears[] = {
        {"0: filter 1, every live member", I4(0), S_OK, {gone}},
        {"4: filter 5", I4(4), S_OK, {gone}},
        {"8: filter 8", I4(8), S_OK, {a, gone}},
        {"True", Typed(VT_BOOL, 1), DISP_E_TYPEMISMATCH, {a, flagged, gone}},
        {"text", Text(u"1"), DISP_E_TYPEMISMATCH, {a, flagged, gone}},
        {"missing: all", gxauto::vtMissing, S_OK, {}},
    };
    // Each row starts from a, flagged, gone. A value of 4 is widened to 5 and so takes whatever 0
    // takes, but 8 is used as it is: flagged carries that bit and goes, a does not and stays. With
    // the argument missing no flags are needed, and even the unreadable member goes.
    for (ClearRow& row : clears) {
        IDispatch* s = NewSet();
        for (GraphicStruct* g : {a, flagged, gone})
            Call(s, u"AddGraphic", {Object(Wrap(g))}, DISPATCH_METHOD);
        // Deleted just for the duration of Clear. It is restored before the set is read back,
        // because HostOf could not identify a deleted graphic.
        GraphicSetNormal(gone, 0);
        EXPECT_EQ(Code(Call(s, u"Clear", {row.cosmeticOnly}, DISPATCH_METHOD)), row.hr) << row.what;
        GraphicSetNormal(gone, 1);
        std::vector<GraphicStruct*> left;
        for (LONG i = 0; i < Long(Call(s, u"Count")); ++i)
            left.push_back(HostOf(Dispatch(Call(s, u"Item", {I4(i)}))));
        EXPECT_EQ(left, row.left) << row.what;
        if (row.cosmeticOnly.vt == VT_BSTR) VariantClear(&row.cosmeticOnly);
    }
    // a, b, flagged and gone: clearing a set drops its members and leaves the tree alone.
    EXPECT_EQ(GraphicCount(root_), 4); // no graphic was deleted
}

TEST_F(SetFixture, SelectNameAddAndEmptySets) {
    GraphicStruct* a = Child(root_, "a");
    GraphicStruct* b = Child(root_, "b");
    IDispatch* empty = NewSet();
    // An empty set: nothing to select (the host's refresh is asked all the same: see the script test).
    struct Row {
        const char16_t* member;
        std::vector<VARIANT> args;
        HRESULT hr;
    } rows[] = {
        {u"Count", {}, S_OK},
        {u"Item", {I4(0)}, DISP_E_BADINDEX},
        {u"Draw", {gxauto::vtMissing}, S_OK},
        {u"Select", {}, E_FAIL},
        {u"Unselect", {}, E_FAIL},
        {u"Name", {}, E_FAIL},
        {u"Index", {}, E_NOTIMPL},
        {u"QuerySet", {Text(u"")}, E_NOTIMPL},
    };
    // The rows share the one empty set, so a member that added or changed something would upset
    // those after it.
    for (Row& row : rows) {
        EXPECT_EQ(Code(Call(empty, row.member, row.args)), row.hr) << gx::WideToAnsi(row.member);
        for (VARIANT& v : row.args)
            if (v.vt == VT_BSTR) VariantClear(&v);
    }
    auto nothing = Call(empty, u"_NewEnum");
    CComPtr<IEnumVARIANT> e;
    ASSERT_EQ(nothing.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    VARIANT v;
    // Starts at a value that cannot be right, so the 0 below proves that Next wrote the count.
    ULONG fetched = 9;
    EXPECT_EQ(e->Next(1, &v, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    // The last member deleted: Select answers its lost object, the others are selected.
    IDispatch* set = NewSet(Text(u""));
    for (GraphicStruct* g : {a, b})
        Call(set, u"AddGraphic", {Object(Wrap(g))}, DISPATCH_METHOD);
    GraphicSetNormal(b, 0);
    // The deleted graphic still counts as a member, because the set holds its object and not its
    // place in the drawing.
    EXPECT_EQ(Long(Call(set, u"Count")), 2);
    EXPECT_EQ(Code(Call(set, u"Select", {}, DISPATCH_METHOD)), kDeleted);
    // The failure of one member does not undo or prevent the selection of the others.
    EXPECT_TRUE(GraphicGetSelected(a));
    GraphicSetNormal(b, 1);
    // A set given an empty name has one, of length 0, whereas the set made without a name fails
    // with E_FAIL. Checking the type first keeps the two cases apart.
    auto name = Call(set, u"Name");
    EXPECT_EQ(name.hr, S_OK);
    EXPECT_EQ(name.value.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(name.value.bstrVal), 0u);

    // Add makes a graphic only the set holds.
    auto made = Call(set, u"Add", {}, DISPATCH_METHOD);
    ASSERT_EQ(made.hr, S_OK);
    EXPECT_EQ(GraphicRecParent(HostOf(Dispatch(made))), nullptr);
    // Still the two children made at the start, so the new graphic went into the set and not into
    // the drawing's tree.
    EXPECT_EQ(GraphicCount(root_), 2);
    EXPECT_EQ(Long(Call(set, u"Count")), 3);
}

// The four states of a set and the moves between them; held sets outlive their collection and
// Drawing object without reaching them (the ASan build checks every call).
TEST_F(SetFixture, LifetimesOfSets) {
    GraphicStruct* a = Child(root_, "a");
    IDispatch* member = Wrap(a);
    // Listed temporary set held by a client: Delete takes its entry out and releases nothing.
    IDispatch* temporary = NewSet(Text(u"t"), true);
    EXPECT_EQ(Long(Call(sets_, u"Count")), 1);
    EXPECT_EQ(Call(temporary, u"Delete", {}, DISPATCH_METHOD).hr, S_OK);
    EXPECT_EQ(Long(Call(sets_, u"Count")), 0);
    // The set itself lives on through the fixture's reference, but it has been emptied. The last
    // loop relies on that when it expects E_FAIL from Select.
    EXPECT_EQ(Long(Call(temporary, u"Count")), 0);

    // Listed, not temporary, held: Delete gives up the collection's reference only.
    IDispatch* listed = NewSet(Text(u"listed"));
    // The one member added to any of the four sets kept for the end, which is why this set answers
    // differently there.
    Call(listed, u"AddGraphic", {Object(member)}, DISPATCH_METHOD);
    // Owned but unlisted (as AddPolylines makes them): Delete fails once and loses the owner.
    CComObject<CGraphicSetObject>* unlisted = nullptr;
    ASSERT_EQ(gxauto::NewObject(&unlisted), S_OK);
    unlisted->AddRef();
    held_.push_back(unlisted);
    GraphicSets* setsItf = nullptr;
    // The interface pointer is needed for the cast to the implementing class that Init expects.
    // The cast is valid because sets_ came from the GraphicSets member of the Drawing object.
    ASSERT_EQ(sets_->QueryInterface(IID_GraphicSets, reinterpret_cast<void**>(&setsItf)), S_OK);
    ASSERT_EQ(unlisted->Init(static_cast<CGraphicSetsObject*>(setsItf), nullptr, FALSE), S_OK);
    setsItf->Release();
    // Fills the set without going through the collection, which therefore has an owner's tie to it
    // but no entry for it.
    unlisted->Append(member);
    EXPECT_EQ(Code(Call(unlisted, u"Delete", {}, DISPATCH_METHOD)), E_FAIL);
    // The failed Delete left the member in place. The next call finds no owner and succeeds in the
    // manner of Explode's sets.
    EXPECT_EQ(Long(Call(unlisted, u"Count")), 1);
    EXPECT_EQ(Call(unlisted, u"Delete", {}, DISPATCH_METHOD).hr, S_OK);
    IDispatch* owned = NewSet(Text(u"owned"));
    IDispatch* heldTemporary = NewSet(Text(u"held"), true);

    // Without owner: Explode's sets keep their members through Delete.
    GraphicSet* loose = nullptr;
    ASSERT_EQ(gxauto::NewGraphicSet(&loose), S_OK); // Explode's maker
    held_.push_back(loose);
    Call(loose, u"AddGraphic", {Object(member)}, DISPATCH_METHOD);
    EXPECT_EQ(Call(loose, u"Delete", {}, DISPATCH_METHOD).hr, S_OK);
    EXPECT_EQ(Long(Call(loose, u"Count")), 1);
    EXPECT_EQ(Code(Call(loose, u"Drawing")), E_UNEXPECTED);

    // The Drawing object and the collection go while the sets are held.
    HostDrawingClose(&drawing_);
    std::vector<IDispatch*> kept{listed, owned, heldTemporary, temporary};
    // Each set needs a reference of the test's own before Release() drops those in held_, or it
    // would end there and the loop would call freed objects.
    for (IDispatch* d : kept)
        d->AddRef();
    Release(); // every other reference of the fixture: the collection, the Drawing object
    // Count works from the set's own list, while Drawing and Parent need the owner that is gone,
    // so they must answer with an error and not follow an old pointer.
    for (IDispatch* set : kept) {
        EXPECT_EQ(Call(set, u"Count").hr, S_OK);
        EXPECT_EQ(Code(Call(set, u"Drawing")), E_UNEXPECTED);
        EXPECT_EQ(Code(Call(set, u"Parent")), E_UNEXPECTED);
        // The result is not compared because the sets differ in their names. The call is made for
        // the access alone.
        Call(set, u"Name");
        EXPECT_EQ(Call(set, u"Delete", {}, DISPATCH_METHOD).hr, S_OK);
        // Without owner Delete keeps the members: the listed set still holds its lost Graphic.
        EXPECT_EQ(Code(Call(set, u"Select", {}, DISPATCH_METHOD)), set == listed ? kDeleted : E_FAIL);
        set->Release();
    }
    // Every object made since SetUp must be gone by now. A set, member or collection kept alive by
    // a surplus reference would leave the count above the number taken there.
    EXPECT_EQ(_pAtlModule->GetLockCount(), locks_);
}

} // namespace graphicsets_test
